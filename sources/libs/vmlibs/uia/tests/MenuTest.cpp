/*
 * Checks the accelerator map's key lookup and the HMenu wrappers against real Win32 menus. The map
 * cases show which key bits a lookup matches on, and how a numpad key falls back to its
 * main-keyboard entry. The menu tests build a native popup with a nested submenu through
 * NativeMenu and read it back through HMenu. They also grey and enable one item through
 * MenuItemUpdateData, and check that destroying an HMenuBar leaves the native menu in place.
 */
#include "vm/uia/AcceleratorManagerImpl.h"
#include "vm/uia/HMenu.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace {

using VM::UIA::AcceleratorManagerImplMap;
using VM::UIA::HMenu;

TEST(AcceleratorMap, LooksKeysUpWithTheNumpadFallback) {
    AcceleratorManagerImplMap map;
    map.add(0x2000004F, 100);  // Control+'O'
    map.add(0x31, 101);        // '1'
    map.add(0x20000031, 102);  // Control+'1'
    map.add(0x800032, 103);    // numpad '2' has its own entry
    map.add(0x32, 104);
    map.add(0x10001, 105);  // F1
    map.add(0x10001, 106);  // replaced
    struct Case {
        const char* name;
        std::uint32_t key;
        std::int32_t id;
    };
    // A lookup tries the exact key first, then the key with bit 0x800000 and bits 17 to 22
    // cleared. For example, 0x7E0031 clears to 0x31 and finds 101. Modifier bits and bit 16 are
    // kept, so Shift+numpad 1 needs a Shift+1 entry, which is absent here.
    const Case cases[] = {
        {"Control+O", 0x2000004F, 100},
        {"O without Control", 0x4F, 0},
        {"numpad 1 finds 1", 0x800031, 101},
        {"Control+numpad 1 finds Control+1", 0x20800031, 102},
        {"Shift+numpad 1 finds nothing", 0x10800031, 0},
        {"a numpad key's own entry comes first", 0x800032, 103},
        {"bits 17 to 22 are dropped too", 0x7E0031, 101},
        {"the function-key bit is kept", 0x10031, 0},
        {"a second add replaces the id", 0x10001, 106},
        {"no entry", 0x41, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, map.lookup(c.key)) << c.name;
    // After clear, even the first entry gives 0, as for a key with no entry.
    map.clear();
    EXPECT_EQ(0, map.lookup(0x2000004F));
}

// 10, separator, submenu (20, 21), 30.
struct NativeMenu {
    HMENU menu = CreatePopupMenu();
    HMENU submenu = CreatePopupMenu();
    NativeMenu() {
        AppendMenuW(menu, MF_STRING, 10, L"Ten");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(submenu, MF_STRING, 20, L"Twenty");
        AppendMenuW(submenu, MF_STRING, 21, L"Twenty-one");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), L"More");
        AppendMenuW(menu, MF_STRING, 30, L"Thirty");
    }
    // DestroyMenu also destroys the attached submenu, so only the top menu is destroyed here.
    ~NativeMenu() { DestroyMenu(menu); }
};

TEST(HMenu, ItemsStatesAndDepthFirstSearch) {
    NativeMenu native;
    HMenu menu(native.menu);
    ASSERT_EQ(4, menu.itemCount());
    EXPECT_EQ(10, menu.itemId(0));
    EXPECT_EQ(HMenu::kCommandItem, menu.itemState(0));
    EXPECT_EQ(HMenu::kSeparator, menu.itemState(1));
    EXPECT_EQ(HMenu::kSubmenu, menu.itemState(2));
    EXPECT_EQ(30, menu.itemId(3));

    HMenu found;
    std::int32_t position = -1;
    ASSERT_TRUE(menu.findItem(21, found, position));
    EXPECT_EQ(native.submenu, found.handle());
    // The position is the item's index inside the menu where it was found, the submenu, and not in
    // the top menu.
    EXPECT_EQ(1, position);
    ASSERT_TRUE(menu.findItem(30, found, position));
    EXPECT_EQ(native.menu, found.handle());
    EXPECT_EQ(3, position);
    EXPECT_FALSE(menu.findItem(99, found, position));
    // Searching for id 0 must not stop at the separator, which was appended with id 0.
    EXPECT_FALSE(menu.findItem(0, found, position)) << "the separator is no command";
}

TEST(HMenu, EnablingAndGreyingItemsThroughTheUpdatePayload) {
    NativeMenu native;
    HMenu submenu(native.submenu);
    VM::UIA::MenuItemUpdateData item;
    item.commandId = 21;
    item.menu = &submenu;
    // Only command 21 in the item's menu is greyed; its neighbour 20 is left enabled.
    VM::UIA::enable(item, false);
    EXPECT_TRUE(GetMenuState(native.submenu, 21, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(native.submenu, 20, MF_BYCOMMAND) & MF_GRAYED);
    VM::UIA::enable(item, true);
    EXPECT_FALSE(GetMenuState(native.submenu, 21, MF_BYCOMMAND) & MF_GRAYED);
}

TEST(HMenu, TheWrapperLeavesTheNativeMenuAlive) {
    NativeMenu native;
    { VM::UIA::HMenuBar bar(native.menu); }
    // IsMenu still holds after the wrapper ends, so NativeMenu's destructor can destroy the menu
    // without a double destroy.
    EXPECT_TRUE(IsMenu(native.menu));
}

}  // namespace
