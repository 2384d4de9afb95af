// Menu messages and accelerators through the real window procedure.
#include "WindowTestSupport.h"

#include "vm/uia/AppModule.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/HMenu.h"
#include "vm/uia/WindowImpl.h"
#include "vm/uia/WindowParams.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

using VM::UIA::WindowParams;
using WindowTest::Event;
using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;
namespace CI = VM::UIA::CommandId;

using MenuMessages = WindowFixture;

// 10, separator, submenu (20), 30301, 40.
struct Menu {
    // The popup menu is created with the object and items are appended by command id. Once
    // appended, the submenu belongs to the outer menu, so the destructor's DestroyMenu removes
    // both.
    HMENU menu = CreatePopupMenu();
    Menu() {
        AppendMenuW(menu, MF_STRING, 10, L"Ten");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        HMENU submenu = CreatePopupMenu();
        AppendMenuW(submenu, MF_STRING, 20, L"Twenty");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), L"More");
        AppendMenuW(menu, MF_STRING, CI::ZoomWindow, L"Zoom");
        AppendMenuW(menu, MF_STRING, 40, L"Forty");
    }
    ~Menu() { DestroyMenu(menu); }
    // Looks the item up by command id, not by position, and turns a set MF_GRAYED bit into true.
    bool greyed(UINT id) const { return GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED; }
};

// Keeps the value of each event in recorded order, so a test can compare the ids it saw as one
// list.
std::vector<std::int32_t> values(const std::vector<Event>& events) {
    std::vector<std::int32_t> out;
    for (const Event& e : events)
        out.push_back(e.value);
    return out;
}

// One MenuPopup is expected, then one UpdateMenuItem for each command item at the top level: 10,
// the zoom item and 40. Item 20 inside the submenu is not asked for. The four application events
// are that popup plus the three items.
TEST_F(MenuMessages, AnOpeningMenuAsksForEachCommandItem) {
    RecordingWindow* window = createWindow(200, 100);
    Menu menu;
    SendMessageW(window->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.menu), 0);
    ASSERT_EQ(1u, window->eventsOf({EC::MenuPopup}).size());
    EXPECT_EQ((std::vector<std::int32_t>{10, CI::ZoomWindow, 40}), values(window->eventsOf({EC::UpdateMenuItem})))
        << "separators and submenus are skipped";
    EXPECT_EQ(4u, application().events.size()) << "unhandled, each went on to the application";
    EXPECT_FALSE(menu.greyed(CI::ZoomWindow)) << "a normal window can zoom";

    // After maximize the same popup greys the zoom item, so the item's state is worked out again
    // each time the menu opens.
    window->impl()->maximize();
    SendMessageW(window->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.menu), 0);
    EXPECT_TRUE(menu.greyed(CI::ZoomWindow)) << "a maximized window cannot";

    // A handler decides for itself.
    window->onEvent = [](std::int32_t code, void* data, bool& handled) {
        // Enabling the item and marking it handled overrides the window's own rule, so zoom stays
        // enabled even while the window is maximized.
        if (code == EC::UpdateMenuItem) {
            VM::UIA::enable(*static_cast<VM::UIA::MenuItemUpdateData*>(data), true);
            handled = true;
        }
    };
    SendMessageW(window->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.menu), 0);
    EXPECT_FALSE(menu.greyed(CI::ZoomWindow));
}

// Handling MenuPopup ends the work for that opening: no item is asked about and nothing is passed
// on to the application.
TEST_F(MenuMessages, AMenuWhosePopupIsHandledGetsNoItemUpdates) {
    RecordingWindow* window = createHiddenWindow();
    window->handledCodes = {EC::MenuPopup};
    Menu menu;
    SendMessageW(window->hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.menu), 0);
    EXPECT_EQ(1u, window->eventsOf({EC::MenuPopup}).size());
    EXPECT_TRUE(window->eventsOf({EC::UpdateMenuItem}).empty());
    EXPECT_TRUE(application().events.empty());
}

// An unhandled WM_COMMAND is recorded by the window with its id 1234 and then passed once to the
// application.
TEST_F(MenuMessages, CommandsGoToTheWindowThenTheApplication) {
    RecordingWindow* window = createHiddenWindow();
    SendMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(1234, 0), 0);
    EXPECT_EQ((std::vector<std::int32_t>{1234}), values(window->eventsOf({EC::Command})));
    ASSERT_EQ(1u, application().events.size());
    EXPECT_EQ(1234, application().events[0].value);

    // Once Command is handled, WM_COMMAND returns 0 and the application's count stays at 1.
    window->handledCodes = {EC::Command};
    EXPECT_EQ(0, SendMessageW(window->hwnd(), WM_COMMAND, MAKEWPARAM(1235, 0), 0));
    EXPECT_EQ(1u, application().events.size());

    // The toolbar item of the system menu reaches the window only.
    window->handledCodes.clear();
    // Even with no code handled, ShowToolbar sent as WM_SYSCOMMAND is recorded by the window as a
    // Command, while the application count stays at 1.
    EXPECT_EQ(0, SendMessageW(window->hwnd(), WM_SYSCOMMAND, CI::ShowToolbar, 0));
    EXPECT_EQ(CI::ShowToolbar, window->eventsOf({EC::Command}).back().value);
    EXPECT_EQ(1u, application().events.size());
}

// The window gets a client size of 200 by 100 plus the zoom and toolbar options, and the handler
// answers WindowPreferredSize with 320 by 180.
TEST_F(MenuMessages, TheZoomItemAsksForThePreferredSizeOnlyInTheNormalState) {
    auto* window = new RecordingWindow;
    m_windows.push_back(window);
    WindowParams params;
    params.fields = WindowParams::FieldSize | WindowParams::FieldSizeIsClient;
    params.rect = VM::GP::Rect{0, 0, 200, 100};
    params.options = WindowParams::OptionZoomMenuItem | WindowParams::OptionToolbarMenuItem;
    window->create(params);
    window->show(true);
    HWND hwnd = window->hwnd();
    window->onEvent = [](std::int32_t code, void* data, bool& handled) {
        if (code == EC::WindowPreferredSize) {
            *static_cast<VM::GP::Size*>(data) = VM::GP::Size{320, 180};
            handled = true;
        }
    };

    // The two items follow a separator at the end of the system menu, toolbar first.
    HMENU system = GetSystemMenu(hwnd, FALSE);
    // Checking the last three positions needs at least three items.
    const int count = GetMenuItemCount(system);
    ASSERT_GE(count, 3);
    EXPECT_TRUE(GetMenuState(system, count - 3, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(static_cast<UINT>(CI::ShowToolbar), GetMenuItemID(system, count - 2));
    EXPECT_EQ(static_cast<UINT>(CI::ZoomWindow), GetMenuItemID(system, count - 1));

    // While the window is minimized, the zoom command returns 0 without asking for the preferred
    // size, and the window stays iconic.
    window->impl()->minimize();
    EXPECT_EQ(0, SendMessageW(hwnd, WM_SYSCOMMAND, CI::ZoomWindow, 0));
    EXPECT_TRUE(window->eventsOf({EC::WindowPreferredSize}).empty());
    EXPECT_TRUE(IsIconic(hwnd)) << "not passed to the default procedure either";

    // Back in the normal state, the zoom command sizes the client area to the 320 by 180 from the
    // handler and leaves the window zoomed.
    window->impl()->restore();
    EXPECT_EQ(0, SendMessageW(hwnd, WM_SYSCOMMAND, CI::ZoomWindow, 0));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(320, client.right);
    EXPECT_EQ(180, client.bottom);
    EXPECT_TRUE(window->impl()->isZoomed());
}

// Accelerators are looked up only in host mode 1.
class Accelerators : public WindowFixture {
protected:
    // hostMode() returns a reference to shared state. Saving it here and restoring it in TearDown
    // keeps one test's mode from reaching later tests.
    void SetUp() override {
        WindowFixture::SetUp();
        m_savedHostMode = VM::UIA::hostMode();
    }
    void TearDown() override {
        VM::UIA::hostMode() = m_savedHostMode;
        WindowFixture::TearDown();
    }
    // Replaces the thread's whole keyboard state. Only Control can read as down (high bit 0x80)
    // and every other key reads as up, so a call with false clears it again.
    void holdControl(bool held) {
        BYTE state[256] = {};
        state[VK_CONTROL] = held ? 0x80 : 0;
        SetKeyboardState(state);
    }
    std::int32_t m_savedHostMode = 0;
};

// The key-down of O with Control held yields command 777. The WM_CHAR that follows returns 0
// without adding a second command, so the list holds 777 just once.
TEST_F(Accelerators, FoundOnKeyDownNotLookedUpAgainOnTheCharacterThatFollows) {
    VM::UIA::hostMode() = 1;
    application().accelerators().add(0x2000004F, 777);  // Control+O
    application().accelerators().add(0x20000031, 778);  // Control+1
    RecordingWindow* window = createHiddenWindow();
    HWND hwnd = window->hwnd();
    holdControl(true);
    EXPECT_EQ(0, SendMessageW(hwnd, WM_KEYDOWN, 'O', 0x00180001));
    EXPECT_EQ(0, SendMessageW(hwnd, WM_CHAR, 0x0F, 0x00180001));
    EXPECT_EQ((std::vector<std::int32_t>{777}), values(window->eventsOf({EC::Command})));

    SendMessageW(hwnd, WM_KEYDOWN, VK_NUMPAD1, 0x004F0001);
    EXPECT_EQ(778, window->eventsOf({EC::Command}).back().value) << "numpad 1 finds the entry of 1";

    // Q has no entry, so the count stays at the two commands from O and numpad 1.
    SendMessageW(hwnd, WM_KEYDOWN, 'Q', 0x00100001);
    EXPECT_EQ(2u, window->eventsOf({EC::Command}).size()) << "no entry, no command";
    holdControl(false);
}

// In host mode 0 the same entry and key produce no Command, and the key arrives as a single
// KeyDown instead.
TEST_F(Accelerators, OutsideHostModeOneNoAcceleratorFires) {
    VM::UIA::hostMode() = 0;
    application().accelerators().add(0x2000004F, 777);
    RecordingWindow* window = createHiddenWindow();
    holdControl(true);
    SendMessageW(window->hwnd(), WM_KEYDOWN, 'O', 0x00180001);
    holdControl(false);
    EXPECT_TRUE(window->eventsOf({EC::Command}).empty());
    EXPECT_EQ(1u, window->eventsOf({EC::KeyDown}).size());
}

}  // namespace
