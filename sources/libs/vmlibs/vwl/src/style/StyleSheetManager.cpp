/*
 * Keeps a list of named style sheets whose front entry is the global sheet, seeded with a built-in
 * default, and a map from widget pointer to its resolved style. A resolved style is made on the
 * first request and then reused. instance returns the manager that styleSheetManager() reports or,
 * if there is none, a function-local manager with no owner. eraseWidget drops a widget's resolved
 * style and makes every sheet forget it.
 */
#include "vm/vwl/StyleSheetManager.h"

#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"

namespace VM::VWL {

const char* const StyleSheetManager::kDefaultSheet = "* {\n"
                                                     "    background-color: rgb(192, 192, 192);\n"
                                                     "    background-border-color: rgb(128, 128, 128);\n"
                                                     "    foreground-color: rgb(0, 0, 0);\n"
                                                     "}\n"
                                                     "*:down { background-color: rgb(176, 176, 176); }\n"
                                                     "*:over { background-color: rgb(208, 208, 208); }\n"
                                                     "Bar { background-color: rgb(32, 32, 32); }\n";

StyleSheetManager::StyleSheetManager(ManagerContainer* owner) : m_owner(owner) {
    // Everything below relies on front() being the global sheet, so this entry must stay first.
    m_sheets.emplace_back(owner);
    m_sheets.front().sheet.processString(kDefaultSheet);
}

bool StyleSheetManager::setStyleSheet(const std::string& name) {
    NamedSheet& global = m_sheets.front();
    // Asking for the sheet already loaded is a no-op that reports success without reloading it.
    if (name == global.name)
        return true;
    // The name is kept only once the sheet is in: a failed load can be retried.
    if (!global.sheet.load(name))
        return false;
    global.name = name;
    return true;
}

StyleSheetManager& StyleSheetManager::instance() {
    if (StyleSheetManager* started = styleSheetManager())
        return *started;
    // This fallback has a null owner, so the styles it resolves get a null font (see
    // resolvedStyle).
    static StyleSheetManager detached(nullptr);
    return detached;
}

void StyleSheetManager::invalidateWidget(const Widget* widget) {
    for (NamedSheet& entry : m_sheets)
        entry.sheet.forgetWidget(widget);
}

void StyleSheetManager::eraseWidget(const Widget* widget) {
    m_resolved.erase(widget);
    invalidateWidget(widget);
}

ResolvedStyle& StyleSheetManager::resolvedStyle(const Widget& widget) {
    auto found = m_resolved.find(&widget);
    if (found == m_resolved.end()) {
        const UIA::Font* font = m_owner ? m_owner->getFont(defaultFontDescription()) : nullptr;
        // A style is created only when none exists yet, so repeated calls return the same entry.
        found = m_resolved.emplace(&widget, ResolvedStyle(widget, font)).first;
    }
    return found->second;
}

// Unlike resolvedStyle, this never creates an entry and returns null for a widget not yet
// resolved.
const ResolvedStyle* StyleSheetManager::findResolvedStyle(const Widget& widget) const {
    auto found = m_resolved.find(&widget);
    return found == m_resolved.end() ? nullptr : &found->second;
}

}  // namespace VM::VWL
