/*
 * Lets the style matcher read a widget as a selector node: its parent, type name, id, class,
 * attributes, an orientation attribute and numbered states. sheetFor and matchingRulesFor give the
 * sheet of the widget's pane and the rules it matches for one property. Both come back empty when
 * the widget has no pane or the pane has no sheet.
 */
#include "vm/vwl/WidgetStyleAccess.h"

#include "vm/vwl/Bar.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheet.h"
#include "vm/vwl/Widget.h"
#include "vm/vwl/WidgetFlags.h"

namespace VM::VWL {

const Widget* StyleNodeAccess<Widget>::parent(const Widget& widget) { return widget.parent(); }
GP::Identifier StyleNodeAccess<Widget>::typeName(const Widget& widget) { return widget.typeName(); }
GP::Identifier StyleNodeAccess<Widget>::id(const Widget& widget) { return widget.id(); }
GP::Identifier StyleNodeAccess<Widget>::styleClass(const Widget& widget) { return widget.styleClass(); }

const std::string* StyleNodeAccess<Widget>::attribute(const Widget& widget, GP::Identifier name) {
    return widget.attribute(name);
}

// Only a Bar has an orientation. Any other widget reports the attribute as absent, not false.
AttibuteSelector::tAttributeValue StyleNodeAccess<Widget>::horizontal(const Widget& widget) {
    if (const auto* bar = dynamic_cast<const Bar*>(&widget))
        return bar->isHorizontal();
    return AttibuteSelector::tDoesntExist{};
}

// States are numbered 0 to 6, and any other index never matches.
bool StyleNodeAccess<Widget>::state(const Widget& widget, int index) {
    switch (index) {
    case 0:
        return widget.isEnabled();
    case 1:
        return widget.hasFlag(WidgetFlags::Selected);
    case 2:
        return widget.isDown();
    case 3:
        return widget.isHovered();
    case 4:
        return widget.hasFocus();
    case 5:
        return widget.hasInputFocus();
    case 6:
        return widget.isDormant();
    default:
        return false;
    }
}

StyleSheet* sheetFor(const Widget& widget) {
    Pane* pane = widget.pane();
    return pane ? pane->styleSheet() : nullptr;
}

std::vector<const StyleRule*> matchingRulesFor(const Widget& widget, GP::Identifier property) {
    StyleSheet* sheet = sheetFor(widget);
    return sheet ? sheet->matchingRules(widget, property) : std::vector<const StyleRule*>();
}

}  // namespace VM::VWL
