#include "vm/vwl/StyleSheetManager.h"

namespace VM::VWL {

const char* const StyleSheetManager::kDefaultSheet =
    "* {\n"
    "    background-color: rgb(192, 192, 192);\n"
    "    background-border-color: rgb(128, 128, 128);\n"
    "    foreground-color: rgb(0, 0, 0);\n"
    "}\n"
    "*:down { background-color: rgb(176, 176, 176); }\n"
    "*:over { background-color: rgb(208, 208, 208); }\n"
    "Bar { background-color: rgb(32, 32, 32); }\n";

StyleSheetManager::StyleSheetManager(ManagerContainer* owner) : m_owner(owner) {
    m_sheets.emplace_back(owner);
    m_sheets.front().sheet.processString(kDefaultSheet);
}

bool StyleSheetManager::setStyleSheet(const std::string& name) {
    NamedSheet& global = m_sheets.front();
    if (name == global.name)
        return true;
    // The name is kept only once the sheet is in: a failed load can be retried.
    if (!global.sheet.load(name))
        return false;
    global.name = name;
    return true;
}

void StyleSheetManager::invalidateWidget(const void* widget) {
    for (NamedSheet& entry : m_sheets)
        entry.sheet.forgetWidget(widget);
}

}  // namespace VM::VWL
