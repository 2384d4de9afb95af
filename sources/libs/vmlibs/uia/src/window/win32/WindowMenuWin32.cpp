// Menu messages of a window: commands, the built-in system-menu items and the
// per-item updates before a menu opens.
#include "window/win32/WindowImplWin32.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/HMenu.h"

namespace VM::UIA::DETAIL {

LRESULT WindowImplWin32::onMenuMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        CommandEventData command;
        // The low word carries the command id. An unhandled command goes on to default processing.
        command.commandId = LOWORD(wParam);
        return sendEvent(EventCode::Command, &command, true) ? 0 : defaultProc(message, wParam, lParam);
    }
    case WM_SYSCOMMAND:
        // Both built-in system-menu items are consumed here. ShowToolbar is reported to the owner,
        // and its answer is ignored. Other system commands fall through to default processing.
        if (wParam == CommandId::ZoomWindow) {
            zoom();
            return 0;
        }
        if (wParam == CommandId::ShowToolbar) {
            CommandEventData command;
            command.commandId = CommandId::ShowToolbar;
            sendEvent(EventCode::Command, &command, false);
            return 0;
        }
        break;
    case WM_INITMENUPOPUP: {
        HMenu menu(reinterpret_cast<HMENU>(wParam));
        MenuPopupData popup;
        popup.menu = &menu;
        // If the owner handles the whole popup, the per-item updates are skipped.
        if (sendEvent(EventCode::MenuPopup, &popup, true))
            return defaultProc(message, wParam, lParam);
        const std::int32_t count = menu.itemCount();
        for (std::int32_t i = 0; i < count; ++i) {
            // Each command item is offered to the owner. An unanswered ZoomWindow item is enabled
            // only while the window is in the normal state.
            if (menu.itemState(i) != HMenu::kCommandItem)
                continue;
            MenuItemUpdateData item;
            item.commandId = menu.itemId(i);
            item.menu = &menu;
            if (!sendEvent(EventCode::UpdateMenuItem, &item, true) && item.commandId == CommandId::ZoomWindow)
                menu.enableItem(item.commandId, isNormal());
        }
        break;
    }
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

}  // namespace VM::UIA::DETAIL
