// Crafted mouse messages through the real window procedure.
#include "WindowTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/WindowImpl.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

using WindowTest::Event;
using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;
namespace MB = VM::UIA::MouseButton;
namespace MA = VM::UIA::MouseAction;

using MouseMessages = WindowFixture;

// Collects every mouse code plus CaptureLost and FocusOut, so unexpected capture or focus events
// show up in the counts.
std::vector<Event> mouseEvents(const RecordingWindow& window) {
    return window.eventsOf({EC::MouseButton, EC::MouseDrag, EC::MouseMove, EC::MouseWheel, EC::MouseEnter,
                            EC::MouseLeave, EC::CaptureLost, EC::FocusOut});
}

// Button and action default to 0 for events that carry neither. Streaming the code labels each
// failed check with the event it came from.
void expectMouse(const Event& e, std::int32_t code, int x, int y, std::int32_t button = 0, std::int32_t action = 0) {
    EXPECT_EQ(code, e.code);
    EXPECT_EQ(x, e.mouse.position.x) << code;
    EXPECT_EQ(y, e.mouse.position.y) << code;
    EXPECT_EQ(button, e.mouse.button) << code;
    EXPECT_EQ(action, e.mouse.action) << code;
}

// Seven events are expected. The first move gives MouseEnter and then MouseMove at the same point,
// and later moves give no second enter. The move with the left button held becomes MouseDrag, and
// after the release moves are MouseMove again.
TEST_F(MouseMessages, TheFirstMoveEntersAndAButtonHeldMakesMovesDrags) {
    RecordingWindow* window = createHiddenWindow();
    HWND hwnd = window->hwnd();
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(7, 8));
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
    EXPECT_EQ(hwnd, GetCapture()) << "a press takes the capture";
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(9, 10));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(9, 10));
    EXPECT_EQ(nullptr, GetCapture()) << "the release gives it back";
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(11, 12));

    const std::vector<Event> got = mouseEvents(*window);
    ASSERT_EQ(7u, got.size()) << WindowTest::describe(got);
    expectMouse(got[0], EC::MouseEnter, 5, 6);
    expectMouse(got[1], EC::MouseMove, 5, 6);
    expectMouse(got[2], EC::MouseMove, 7, 8);
    expectMouse(got[3], EC::MouseButton, 7, 8, MB::Left, MA::Press);
    expectMouse(got[4], EC::MouseDrag, 9, 10);
    expectMouse(got[5], EC::MouseButton, 9, 10, MB::Left, MA::Release);
    expectMouse(got[6], EC::MouseMove, 11, 12);
}

// Each of the nine messages must map to one MouseButton event, in order, at client point 3,4, with
// the button and action from the table.
TEST_F(MouseMessages, ButtonsAndDoubleClicks) {
    struct Case {
        UINT message;
        std::int32_t button, action;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, MB::Left, MA::Press},           {WM_LBUTTONUP, MB::Left, MA::Release},
        {WM_RBUTTONDOWN, MB::Right, MA::Press},          {WM_RBUTTONUP, MB::Right, MA::Release},
        {WM_MBUTTONDOWN, MB::Middle, MA::Press},         {WM_MBUTTONUP, MB::Middle, MA::Release},
        {WM_LBUTTONDBLCLK, MB::Left, MA::DoubleClick},   {WM_RBUTTONDBLCLK, MB::Right, MA::DoubleClick},
        {WM_MBUTTONDBLCLK, MB::Middle, MA::DoubleClick},
    };
    RecordingWindow* window = createHiddenWindow();
    for (const Case& c : cases)
        SendMessageW(window->hwnd(), c.message, 0, MAKELPARAM(3, 4));
    const std::vector<Event> got = window->eventsOf({EC::MouseButton});
    ASSERT_EQ(std::size(cases), got.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        expectMouse(got[i], EC::MouseButton, 3, 4, cases[i].button, cases[i].action);
    // Presses take the capture, so it is released here to leave none behind for later tests.
    ReleaseCapture();
}

// The expected positions put the client origin at screen 100,100: the wheel messages carry screen
// points, so 130,140 becomes 30,40 and 110,105 becomes 10,5. The delta lands in the button field
// (-240 and 120), and the action field is 1 without Shift and 0 with it.
TEST_F(MouseMessages, TheWheelReportsItsDeltaAndShiftMakesItHorizontal) {
    RecordingWindow* window = createWindow(200, 100, 0, 100, 100);
    HWND hwnd = window->hwnd();
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), MAKELPARAM(130, 140));
    BYTE state[256] = {};
    state[VK_SHIFT] = 0x80;
    SetKeyboardState(state);
    SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, 120), MAKELPARAM(110, 105));
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
    const std::vector<Event> got = window->eventsOf({EC::MouseWheel});
    ASSERT_EQ(2u, got.size());
    expectMouse(got[0], EC::MouseWheel, 30, 40, -240, 1);  // the screen point in client terms
    expectMouse(got[1], EC::MouseWheel, 10, 5, 120, 0);
    EXPECT_EQ(0x10000000u, got[1].mouse.modifiers);
}

// A leave followed by a move yields enter, leave, enter: the leave resets tracking, so the next
// move enters again.
TEST_F(MouseMessages, LeavingCancellingAndLosingTheCapture) {
    RecordingWindow* window = createHiddenWindow();
    HWND hwnd = window->hwnd();
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    SendMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    const std::vector<Event> moves = window->eventsOf({EC::MouseEnter, EC::MouseLeave});
    ASSERT_EQ(3u, moves.size());
    EXPECT_EQ(EC::MouseLeave, moves[1].code);
    EXPECT_EQ(EC::MouseEnter, moves[2].code) << "the next move enters again";

    // Clearing the events isolates the capture checks. WM_CANCELMODE and the change to the desktop
    // window together must yield CaptureLost, FocusOut, CaptureLost in that order.
    window->events.clear();
    SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
    SendMessageW(hwnd, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));  // to itself: nothing
    SendMessageW(hwnd, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(GetDesktopWindow()));
    const std::vector<Event> got = window->eventsOf({EC::CaptureLost, EC::FocusOut});
    ASSERT_EQ(3u, got.size()) << WindowTest::describe(got);
    EXPECT_EQ(EC::CaptureLost, got[0].code);
    EXPECT_EQ(EC::FocusOut, got[1].code);
    EXPECT_EQ(EC::CaptureLost, got[2].code);
}

// With MouseButton handled and forwarding off, a right-button release on the caption produces no
// event. With forwarding on, screen point 150,90 becomes client 50,-10, above the client area.
TEST_F(MouseMessages, NonClientClicksAreForwardedOnlyWhenAsked) {
    RecordingWindow* window = createWindow(200, 100, 0, 100, 100);
    HWND hwnd = window->hwnd();
    window->handledCodes = {EC::MouseButton};
    SendMessageW(hwnd, WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(150, 90));
    EXPECT_TRUE(window->eventsOf({EC::MouseButton}).empty());
    window->impl()->setForwardNonClientClicks(true);
    SendMessageW(hwnd, WM_NCRBUTTONUP, HTCAPTION, MAKELPARAM(150, 90));
    const std::vector<Event> got = window->eventsOf({EC::MouseButton});
    ASSERT_EQ(1u, got.size());
    expectMouse(got[0], EC::MouseButton, 50, -10, MB::Right, MA::Release);
}

// The press takes the capture and SetCursor(nullptr) hides the cursor, which are the conditions
// for the jump. With the client origin at 100,100, client x right-100 is screen x right, the last
// column of the virtual screen, so the move finds the cursor at the edge and moves it to the
// centre of the primary screen.
TEST_F(MouseMessages, AHiddenCapturedCursorAtTheScreenEdgeJumpsToTheCentreAndMovesGoOnCounting) {
    RecordingWindow* window = createWindow(200, 100, 0, 100, 100);
    HWND hwnd = window->hwnd();
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SetCursor(nullptr);
    const int right = GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1;
    const POINT centre{GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2};
    SetCursorPos(right, 300);
    // The move that found the cursor at the edge still reports where it was.
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(right - 100, 200));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(centre.x, cursor.x);
    EXPECT_EQ(centre.y, cursor.y);
    // From the centre on, positions continue beyond the edge.
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(centre.x - 100 + 5, centre.y - 100));
    const std::vector<Event> drags = window->eventsOf({EC::MouseDrag});
    ASSERT_EQ(2u, drags.size());
    EXPECT_EQ(right - 100, drags[0].mouse.position.x);
    EXPECT_EQ(right - 100 + 5, drags[1].mouse.position.x);
    EXPECT_EQ(200, drags[1].mouse.position.y);
    // Releasing the button ends the capture held since the press.
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
}

// beginRelativeMouse takes the capture without a press. A move with no button flag is then
// reported as MouseDrag, and endRelativeMouse gives the capture back.
TEST_F(MouseMessages, RelativeModeHoldsTheCaptureUntilItEnds) {
    RecordingWindow* window = createWindow(200, 100);
    window->beginRelativeMouse();
    EXPECT_EQ(window->hwnd(), GetCapture());
    SendMessageW(window->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(1u, window->eventsOf({EC::MouseDrag}).size()) << "moves in relative mode are captured moves";
    window->endRelativeMouse();
    EXPECT_EQ(nullptr, GetCapture());
}

}  // namespace
