#pragma once
// Where the parsed style sheets live: the first is the global sheet, which
// starts with a small built-in sheet until the application loads its own.

#include "vm/vwl/ResolvedStyle.h"
#include "vm/vwl/StyleSheet.h"

#include <list>
#include <map>
#include <string>

namespace VM::VWL {

class ManagerContainer;
class Widget;

class StyleSheetManager {
public:
    // The built-in sheet of the global sheet, parsed when the manager is made.
    static const char* const kDefaultSheet;

    explicit StyleSheetManager(ManagerContainer* owner);

    // The started toolkit's manager. Widgets made while the toolkit is not
    // started meet a manager of the built-in sheet alone, without resources.
    static StyleSheetManager& instance();
    StyleSheetManager(const StyleSheetManager&) = delete;
    StyleSheetManager& operator=(const StyleSheetManager&) = delete;

    // Loads the named sheet resource into the global sheet. A name equal to
    // the loaded one does nothing; a sheet that cannot be loaded leaves the
    // previous rules and name, so the same name can be tried again. True
    // when the named sheet is in place.
    bool setStyleSheet(const std::string& name);

    StyleSheet& globalSheet() { return m_sheets.front().sheet; }
    // Empty until a sheet was loaded.
    const std::string& globalSheetName() const { return m_sheets.front().name; }

    // Drops the widget's cached candidate rules in every sheet.
    void invalidateWidget(const Widget* widget);
    // The widget is going: its resolved values and cached rules are dropped.
    void eraseWidget(const Widget* widget);

    // The widget's painting values, made (with the default font) on first use.
    ResolvedStyle& resolvedStyle(const Widget& widget);
    const ResolvedStyle* findResolvedStyle(const Widget& widget) const;

private:
    struct NamedSheet {
        explicit NamedSheet(ManagerContainer* owner) : sheet(owner) {}
        std::string name;
        StyleSheet sheet;
    };

    ManagerContainer* m_owner;
    std::list<NamedSheet> m_sheets;
    std::map<const Widget*, ResolvedStyle> m_resolved;
};

}  // namespace VM::VWL
