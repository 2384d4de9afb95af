/*
 * Gives one process-wide manager, made on first use; invalidating and erasing a widget both pass
 * it to the global sheet's forgetWidget, so the two act alike.
 */
#include "vm/vwl/StyleSheetManager.h"

namespace VM::VWL {

StyleSheetManager& StyleSheetManager::instance() {
    static StyleSheetManager manager;
    return manager;
}

void StyleSheetManager::invalidateWidget(const Widget* widget) { m_global.forgetWidget(widget); }

void StyleSheetManager::eraseWidget(const Widget* widget) { m_global.forgetWidget(widget); }

}  // namespace VM::VWL
