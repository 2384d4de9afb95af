/*
 * Wraps a Win32 menu handle to count, inspect, find and enable items; findItem searches submenus
 * depth-first and reports the menu and position that hold a command.
 */
#include "vm/uia/HMenu.h"

#include <windows.h>

namespace VM::UIA {

std::int32_t HMenu::itemCount() const { return GetMenuItemCount(m_handle); }

std::int32_t HMenu::itemId(std::int32_t position) const {
    return static_cast<std::int32_t>(GetMenuItemID(m_handle, position));
}

std::int32_t HMenu::itemState(std::int32_t position) const {
    const UINT state = GetMenuState(m_handle, static_cast<UINT>(position), MF_BYPOSITION);
    // GetMenuState returns -1 for a position that does not exist, and that case is reported as a
    // command item.
    if (state == static_cast<UINT>(-1))
        return kCommandItem;
    // Popup is tested before separator, so a submenu is never reported as a separator.
    if (state & MF_POPUP)
        return kSubmenu;
    return (state & MF_SEPARATOR) ? kSeparator : kCommandItem;
}

bool HMenu::findItem(std::int32_t commandId, HMenu& menu, std::int32_t& position) const {
    const std::int32_t count = itemCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // A submenu entry is never matched itself; only its contents are searched, and the first
        // match in menu order wins.
        if (HMENU submenu = GetSubMenu(m_handle, i)) {
            if (HMenu(submenu).findItem(commandId, menu, position))
                return true;
            continue;
        }
        if (itemState(i) == kCommandItem && itemId(i) == commandId) {
            menu.setHandle(m_handle);
            position = i;
            return true;
        }
    }
    return false;
}

void HMenu::enableItem(std::int32_t commandId, bool enabled) {
    EnableMenuItem(m_handle, static_cast<UINT>(commandId), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void enable(const MenuItemUpdateData& item, bool enabled) {
    if (item.menu)
        item.menu->enableItem(item.commandId, enabled);
}

}  // namespace VM::UIA
