#pragma once
// What selector matching reads of a widget, and the rules of the sheet that
// applies to it.

#include "vm/vwl/SelectorMatching.h"
#include "vm/vwl/StyleRule.h"

#include <vector>

namespace VM::VWL {

class Widget;
class StyleSheet;

template <>
struct StyleNodeAccess<Widget> {
    static const Widget* parent(const Widget& widget);
    static GP::Identifier typeName(const Widget& widget);
    static GP::Identifier id(const Widget& widget);
    static GP::Identifier styleClass(const Widget& widget);
    static const std::string* attribute(const Widget& widget, GP::Identifier name);
    // A bar's direction; any other widget has no such attribute.
    static AttibuteSelector::tAttributeValue horizontal(const Widget& widget);
    static bool state(const Widget& widget, int index);
};

// The pane's own sheet, else the global one; null without a pane.
StyleSheet* sheetFor(const Widget& widget);
// The rules of the widget's sheet for the property that match it with
// attribute tests, states untested, in matching order; empty without a pane.
std::vector<const StyleRule*> matchingRulesFor(const Widget& widget, GP::Identifier property);

}  // namespace VM::VWL
