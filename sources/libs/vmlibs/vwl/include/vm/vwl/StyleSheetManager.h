#pragma once
// Where the style sheets live: the global sheet that every pane uses unless
// it has its own, and the per-widget state the style code keeps.

#include "vm/vwl/StyleSheet.h"

namespace VM::VWL {

class Widget;

class StyleSheetManager {
public:
    // The toolkit's one manager.
    static StyleSheetManager& instance();

    StyleSheet& globalSheet() { return m_global; }
    // Drops the widget's cached lookups in every sheet.
    void invalidateWidget(const Widget* widget);
    // The widget is going: everything kept for it is dropped.
    void eraseWidget(const Widget* widget);

private:
    StyleSheet m_global;
};

}  // namespace VM::VWL
