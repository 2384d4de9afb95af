#pragma once
// Native menus as the application layer hands them to event handlers. The
// wrappers do not own the menu: destroying one leaves the native menu alone.

#include "vm/uia/EventData.h"

#include <cstdint>

// The same declaration as <windows.h> makes under STRICT, so callers need not include it.
struct HMENU__;
typedef HMENU__* HMENU;

namespace VM::UIA {

class HMenu {
public:
    // Answers of itemState.
    static constexpr std::int32_t kCommandItem = 0;
    static constexpr std::int32_t kSubmenu = 1;
    static constexpr std::int32_t kSeparator = 2;

    explicit HMenu(HMENU handle = nullptr) : m_handle(handle) {}
    virtual ~HMenu() = default;

    HMENU handle() const { return m_handle; }
    void setHandle(HMENU handle) { m_handle = handle; }

    std::int32_t itemCount() const;
    std::int32_t itemId(std::int32_t position) const;
    std::int32_t itemState(std::int32_t position) const;
    // Depth first through the items in order; the first item with the id gives
    // the menu that holds it and its position there.
    bool findItem(std::int32_t commandId, HMenu& menu, std::int32_t& position) const;
    void enableItem(std::int32_t commandId, bool enabled);

private:
    HMENU m_handle;
};

// A window's menu bar.
class HMenuBar : public HMenu {
public:
    using HMenu::HMenu;
};

// The operation of the 1201 payload: greys or enables its item in the opening menu.
void enable(const MenuItemUpdateData& item, bool enabled);

}  // namespace VM::UIA
