// Style values as a widget reads them.
#include "vm/vwl/Widget.h"

#include "vm/vwl/Pane.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/StyleSheet.h"

#include <variant>

namespace VM::VWL {

// Values come only from the sheet of the widget's current pane, so every lookup misses without a
// pane or a sheet.
const StyleParser2::tPropertyValue* Widget::findStyleValue(GP::Identifier name) const {
    if (!m_pane)
        return nullptr;
    StyleSheet* sheet = m_pane->styleSheet();
    return sheet ? sheet->find(*this, name) : nullptr;
}

namespace {

// Shared by the typed getters. A "no" value returns no and counts as found. A value holding T is
// converted to R. A missing value, or one of another type, returns fallback with found false.
// found may be null.
template <class T, class R>
R typedValue(const StyleParser2::tPropertyValue* value, R fallback, R no, bool* found) {
    if (value) {
        if (value->isNo()) {
            if (found)
                *found = true;
            return no;
        }
        if (const T* held = std::get_if<T>(&value->value)) {
            if (found)
                *found = true;
            return static_cast<R>(*held);
        }
    }
    if (found)
        *found = false;
    return fallback;
}

}  // namespace

// A "no" value reads as 0 and counts as found; for example, width "no" pins both size limits to 0
// in applyStyle.
std::int32_t Widget::getStyleInt(GP::Identifier name, std::int32_t fallback, bool* found) const {
    return typedValue<std::int32_t>(findStyleValue(name), fallback, 0, found);
}

std::uint32_t Widget::getStyleColour(GP::Identifier name, std::uint32_t fallback, bool* found) const {
    return typedValue<std::uint32_t>(findStyleValue(name), fallback, 0u, found);
}

// Only text values count. A "no" value is treated as missing here and returns fallback.
std::string Widget::getStyleString(GP::Identifier name, const std::string& fallback, bool* found) const {
    const StyleParser2::tPropertyValue* value = findStyleValue(name);
    if (value)
        if (const StyleText* text = std::get_if<StyleText>(&value->value)) {
            if (found)
                *found = true;
            return text->str();
        }
    if (found)
        *found = false;
    return fallback;
}

LazyPicture Widget::getStylePicture(GP::Identifier name, const LazyPicture& fallback, bool* found) const {
    return typedValue<LazyPicture>(findStyleValue(name), fallback, LazyPicture(), found);
}

// Group 0 reads the margin properties and any other group the outer margins. The shorthand sets
// all four sides, or zeroes them on "no"; each single side then overrides it. Sides the sheet
// leaves unset keep the values box had on entry.
void Widget::getStyleBox(int group, Box& box) const {
    namespace Names = PropertyNames;
    // All four sides, then left, right, top and bottom.
    const GP::Identifier inner[5] = {Names::margin, Names::marginLeft, Names::marginRight, Names::marginTop,
                                     Names::marginBottom};
    const GP::Identifier outer[5] = {Names::outerMargin, Names::outerMarginLeft, Names::outerMarginRight,
                                     Names::outerMarginTop, Names::outerMarginBottom};
    const GP::Identifier* n = group ? outer : inner;
    if (const StyleParser2::tPropertyValue* all = findStyleValue(n[0])) {
        if (all->isNo())
            box = {};
        else if (const std::int32_t* v = std::get_if<std::int32_t>(&all->value))
            box = {*v, *v, *v, *v};
    }
    box.left = getStyleInt(n[1], box.left);
    box.right = getStyleInt(n[2], box.right);
    box.top = getStyleInt(n[3], box.top);
    box.bottom = getStyleInt(n[4], box.bottom);
}

// Drops the sheet's cached rules for this widget and, recursively, for its whole subtree.
void Widget::forgetCachedRules() {
    if (m_pane)
        if (StyleSheet* sheet = m_pane->styleSheet())
            sheet->forgetWidget(this);
    for (const auto& child : m_children)
        child->forgetCachedRules();
}

}  // namespace VM::VWL
