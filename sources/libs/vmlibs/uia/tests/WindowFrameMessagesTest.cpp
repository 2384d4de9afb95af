// Frame messages, the menu bar, fullscreen and the cursor of a real window.
#include "WindowTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/Monitors.h"
#include "vm/uia/StandardCursors.h"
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

using FrameMessages = WindowFixture;

// Drives real Win32 windows made by the fixture, sending them messages with SendMessageW or
// calling their WindowImpl directly, then checks the events recorded on the window and on the
// application, or the state Windows reports back. Each test makes its own windows and clears the
// recorded events just before the step under test, so the events of creation and showing are not
// counted. The tests cover how frame messages become window events, which events go to the
// application instead, how the menu bar and fullscreen change the frame, and how a set cursor and
// a loaded icon live and are replaced.
TEST_F(FrameMessages, EachMessageGivesItsWindowEvent) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        std::int32_t code;
        std::int32_t value;
    };
    // Each row is a message and its wParam with the event code and value expected first; for
    // example SIZE_MINIMIZED must give WindowSizeState with value 2.
    const Case cases[] = {
        {"restored", WM_SIZE, SIZE_RESTORED, EC::WindowSizeState, 0},
        {"maximized", WM_SIZE, SIZE_MAXIMIZED, EC::WindowSizeState, 1},
        {"minimized", WM_SIZE, SIZE_MINIMIZED, EC::WindowSizeState, 2},
        {"activated", WM_ACTIVATE, WA_ACTIVE, EC::WindowActivated, 0},
        {"clicked active", WM_ACTIVATE, WA_CLICKACTIVE, EC::WindowActivated, 0},
        {"deactivated", WM_ACTIVATE, WA_INACTIVE, EC::WindowDeactivated, 0},
        {"child activated", WM_CHILDACTIVATE, 0, EC::WindowActivated, 0},
        {"focus in", WM_SETFOCUS, 0, EC::FocusIn, 0},
        {"focus out", WM_KILLFOCUS, 0, EC::FocusOut, 0},
    };
    for (const Case& c : cases) {
        // A new hidden window for each case, so activation or focus left by an earlier case is not
        // on the window under test.
        RecordingWindow* window = createHiddenWindow();
        window->events.clear();
        application().events.clear();
        SendMessageW(window->hwnd(), c.message, c.wParam, 0);
        // The default procedure may follow with events of its own (activation sets the focus).
        ASSERT_FALSE(window->events.empty()) << c.name;
        // Only the first event is checked, because the default procedure may add its own events
        // after it.
        EXPECT_EQ(c.code, window->events[0].code) << c.name << ": " << WindowTest::describe(window->events);
        EXPECT_EQ(c.value, window->events[0].value) << c.name;
        // The application must not get the window's code as well.
        for (const Event& e : application().events)
            EXPECT_NE(c.code, e.code) << c.name << ": window events stay with the window";
    }
}

TEST_F(FrameMessages, ApplicationActivationAndRaising) {
    RecordingWindow* window = createWindow(200, 100);
    // Showing the window may have activated the application for real meanwhile.
    application().events.clear();
    // Sending both flags in turn must give exactly two application events, activation then
    // deactivation, in that order.
    SendMessageW(window->hwnd(), WM_ACTIVATEAPP, TRUE, 0);
    SendMessageW(window->hwnd(), WM_ACTIVATEAPP, FALSE, 0);
    ASSERT_EQ(2u, application().events.size());
    EXPECT_EQ(EC::AppActivated, application().events[0].code);
    EXPECT_EQ(EC::AppDeactivated, application().events[1].code);

    // A second window at (150, 150) gives the raised window another window to end up above.
    RecordingWindow* other = createWindow(200, 100, 0, 150, 150);
    window->events.clear();
    window->impl()->bringToTop();
    EXPECT_EQ(1u, window->eventsOf({EC::WindowRaised}).size());
    // Right above the other one among this process's windows; other processes share the desktop.
    HWND above = GetWindow(other->hwnd(), GW_HWNDPREV);
    DWORD process = 0;
    // Walks up the z-order from the other window, skipping windows whose thread belongs to another
    // process; the comma operator fills process before it is compared.
    while (above && (GetWindowThreadProcessId(above, &process), process != GetCurrentProcessId()))
        above = GetWindow(above, GW_HWNDPREV);
    EXPECT_EQ(window->hwnd(), above);
}

TEST_F(FrameMessages, ATopLevelWindowHandsDragEventsAndItsCloseToTheApplicationAsTheirSource) {
    RecordingWindow* window = createHiddenWindow();
    VM::UIA::DragEventData drag;
    // With no handler yet the send returns false, but the event still reaches the application,
    // with this window recorded as its source.
    EXPECT_FALSE(window->sendEvent(EC::DragOver, &drag, 0)) << "nobody accepted it";
    ASSERT_EQ(1u, application().events.size());
    EXPECT_EQ(EC::DragOver, application().events[0].code);
    EXPECT_EQ(window, application().lastSource);
    // Once the application handles DragOver, the same send returns true, so the window returns the
    // application's answer.
    application().handledCodes = {EC::DragOver};
    EXPECT_TRUE(window->sendEvent(EC::DragOver, &drag, 0)) << "the application's answer";

    bool allow = true;
    // With quit refused, WindowClose is turned into AppQuitQuery, and the application's false is
    // written back through allow.
    application().allowQuit = false;
    EXPECT_TRUE(window->sendEvent(EC::WindowClose, &allow, 0));
    EXPECT_FALSE(allow) << "the quit query's answer comes back";
    EXPECT_EQ(EC::AppQuitQuery, application().events.back().code);
    EXPECT_EQ(window, application().lastSource);
}

TEST_F(FrameMessages, TheApplicationsMenuBarIsInstalledWithoutChangingTheClientSize) {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_STRING, 100, L"&File");
    application().menuBar().setHandle(bar);
    // A fixed-size window of 627 by 335; adding the menu bar must not shrink the client area below
    // the size asked for.
    RecordingWindow* window = createWindow(627, 335, WindowParams::OptionFixedSize);
    // The application's handle is cleared once the window exists, so the check that follows shows
    // the window kept the menu it was given.
    application().menuBar().setHandle(nullptr);
    EXPECT_EQ(bar, GetMenu(window->hwnd()));
    RECT client{};
    GetClientRect(window->hwnd(), &client);
    EXPECT_EQ(627, client.right);
    EXPECT_EQ(335, client.bottom);
}

// The 300 by 200 window at (120, 110) of the fullscreen tests, back as it was made.
void expectNormalWindow(VM::UIA::DETAIL::WindowImpl& impl, HWND hwnd, LONG style) {
    // frameRect(true) is the client rectangle, which must be back at the place and size the window
    // was made with.
    EXPECT_FALSE(impl.isFullscreen());
    EXPECT_EQ(style, GetWindowLongW(hwnd, GWL_STYLE));
    const VM::GP::Rect client = impl.frameRect(true);
    EXPECT_EQ(120, client.left);
    EXPECT_EQ(110, client.top);
    EXPECT_EQ(300, client.width());
    EXPECT_EQ(200, client.height());
}

TEST_F(FrameMessages, FullscreenCoversTheMonitorAndLeavingRestoresTheWindow) {
    RecordingWindow* window = createWindow(300, 200, 0, 120, 110);
    HWND hwnd = window->hwnd();
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    VM::UIA::DETAIL::WindowImpl* impl = window->impl();
    impl->enterFullscreen();
    EXPECT_TRUE(impl->isFullscreen());
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    // The whole frame, not just the client area, must match the monitor that fullscreenMonitor
    // picks.
    const VM::GP::Rect monitor = VM::UIA::fullscreenMonitor().monitor;
    EXPECT_EQ(monitor.left, frame.left);
    EXPECT_EQ(monitor.top, frame.top);
    EXPECT_EQ(monitor.right, frame.right);
    EXPECT_EQ(monitor.bottom, frame.bottom);
    // A popup without frame; the system adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ(0x92000000u, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & ~static_cast<DWORD>(WS_CLIPSIBLINGS));

    // Leaving must restore both the saved style and the client rectangle.
    impl->leaveFullscreen();
    expectNormalWindow(*impl, hwnd, style);
}

TEST_F(FrameMessages, ASetCursorIsShownOnSetCursorUntilReset) {
    RecordingWindow* window = createHiddenWindow();
    HWND hwnd = window->hwnd();
    // A return of 0 shows the window did not handle the message itself.
    EXPECT_EQ(0, SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)))
        << "without a cursor of its own the default procedure answers";
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    window->setCursor(hand);
    // With a cursor set, the window handles WM_SETCURSOR, returning TRUE, and makes the hand the
    // current cursor.
    EXPECT_EQ(TRUE,
              SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(hand, GetCursor());
    // Resetting shows standardCursors[0] at once, and later WM_SETCURSOR messages go back to the
    // default procedure.
    window->resetCursor();
    EXPECT_EQ(VM::UIA::standardCursors[0], GetCursor());
    EXPECT_EQ(0, SendMessageW(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
}

TEST_F(FrameMessages, AMissingIconResourceChangesNothing) {
    RecordingWindow* window = createHiddenWindow();
    // Loading fails, so neither the big nor the small icon may be set.
    window->setIcon(nullptr, 4242);
    EXPECT_EQ(0, SendMessageW(window->hwnd(), WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(0, SendMessageW(window->hwnd(), WM_GETICON, ICON_SMALL, 0));
}

TEST_F(FrameMessages, SettingTheMenuBarInPlaceAgainKeepsIt) {
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_STRING, 100, L"&File");
    application().menuBar().setHandle(bar);
    RecordingWindow* window = createWindow(300, 200, WindowParams::OptionFixedSize);
    ASSERT_EQ(bar, GetMenu(window->hwnd()));
    // Installing the same bar again, then clearing the application's handle, must neither destroy
    // the menu nor detach it from the window.
    window->impl()->setMenuBar(application().menuBar());
    application().menuBar().setHandle(nullptr);
    EXPECT_TRUE(IsMenu(bar));
    EXPECT_EQ(bar, GetMenu(window->hwnd()));
}

// Entering twice saves the normal style once; leaving without entering changes nothing.
TEST_F(FrameMessages, FullscreenEnteredTwiceOrLeftWithoutEnteringKeepsTheNormalStyle) {
    const struct {
        const char* name;
        int enters;
    } cases[] = {{"entered twice", 2}, {"never entered", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow* window = createWindow(300, 200, 0, 120, 110);
        HWND hwnd = window->hwnd();
        const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
        VM::UIA::DETAIL::WindowImpl* impl = window->impl();
        // The loop runs twice or not at all, and one leave follows in both cases.
        for (int i = 0; i < c.enters; ++i)
            impl->enterFullscreen();
        impl->leaveFullscreen();
        expectNormalWindow(*impl, hwnd, style);
    }
}

// Each call loads a small icon of its own: the one it replaces is destroyed, and
// the last goes with the window.
TEST_F(FrameMessages, SettingTheIconAgainDestroysTheSmallIconItReplaces) {
    constexpr std::int32_t kIconResource = 7;
    RecordingWindow* window = createHiddenWindow();
    HWND hwnd = window->hwnd();
    window->setIcon(nullptr, kIconResource);
    const auto first = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(nullptr, first);
    ICONINFO info{};
    // GetIconInfo creates copies of the icon's bitmaps that the caller owns, so they are deleted
    // here.
    ASSERT_TRUE(GetIconInfo(first, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    window->setIcon(nullptr, kIconResource);
    const auto second = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    // GetIconInfo failing on the old handle is how the test tells that the icon was destroyed.
    EXPECT_FALSE(GetIconInfo(first, &info)) << "the replaced small icon still exists";

    // Destroying the window must also destroy the last small icon it loaded.
    window->destroy();
    EXPECT_FALSE(GetIconInfo(second, &info)) << "the small icon outlived its window";
}

}  // namespace
