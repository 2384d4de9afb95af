// Input driven through the X server (XTest, by xdotool): the X event, Wine's
// driver, the Win32 message, our translation and our event all run.
#include "WindowTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/KeyCode.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using VM::UIA::Testing::screenPoint;
using WindowTest::Event;
using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;

using InputThroughX = WindowFixture;

TEST_F(InputThroughX, MouseMovesButtonsAndTheWheel) {
    RecordingWindow* window = createWindow(300, 200, 0, 100, 100);
    HWND hwnd = window->hwnd();
    // Only these mouse codes are marked handled by the window. The key test below relies on
    // unhandled codes reaching the application.
    window->handledCodes = {EC::MouseButton, EC::MouseDrag, EC::MouseMove, EC::MouseWheel};

    // screenPoint turns client point 10,20 into xdotool's screen coordinates. Events report client
    // positions, as the checks on 10 and 20 show.
    ASSERT_TRUE(WindowTest::runX("xdotool mousemove " + screenPoint(hwnd, 10, 20)));
    // If the wait gives up, the recorded events are printed to show what did arrive.
    ASSERT_TRUE(WindowTest::pumpUntil([&] { return !window->eventsOf({EC::MouseMove}).empty(); }))
        << WindowTest::describe(window->events);
    // X may deliver several intermediate moves, so only the first two codes and the last position
    // are fixed.
    std::vector<Event> moves = window->eventsOf({EC::MouseEnter, EC::MouseMove});
    ASSERT_GE(moves.size(), 2u);
    EXPECT_EQ(EC::MouseEnter, moves[0].code) << "the first move enters first";
    EXPECT_EQ(EC::MouseMove, moves[1].code);
    EXPECT_EQ(10, moves.back().mouse.position.x);
    EXPECT_EQ(20, moves.back().mouse.position.y);

    // The events are cleared so the drag checks below start counting at the press.
    window->events.clear();
    // The press happens where the pointer already rests (10,20), and the release happens after the
    // held move to 30,40. The pauses keep the three steps apart.
    ASSERT_TRUE(WindowTest::runX("xdotool mousedown 1 sleep 0.05 mousemove " + screenPoint(hwnd, 30, 40) +
                                 " sleep 0.05 mouseup 1"));
    ASSERT_TRUE(WindowTest::pumpUntil([&] { return window->eventsOf({EC::MouseButton}).size() >= 2; }))
        << WindowTest::describe(window->events);
    const std::vector<Event> drag = window->eventsOf({EC::MouseButton, EC::MouseDrag});
    ASSERT_GE(drag.size(), 3u) << WindowTest::describe(window->events);
    EXPECT_EQ(EC::MouseButton, drag.front().code);
    EXPECT_EQ(VM::UIA::MouseButton::Left, drag.front().mouse.button);
    EXPECT_EQ(VM::UIA::MouseAction::Press, drag.front().mouse.action);
    EXPECT_EQ(10, drag.front().mouse.position.x);
    EXPECT_EQ(EC::MouseDrag, drag[1].code) << "a move with the button held drags";
    EXPECT_EQ(EC::MouseButton, drag.back().code);
    EXPECT_EQ(VM::UIA::MouseAction::Release, drag.back().mouse.action);
    EXPECT_EQ(30, drag.back().mouse.position.x);
    EXPECT_EQ(40, drag.back().mouse.position.y);

    window->events.clear();
    // In X's usual button numbering, 3 is the right button and 4 is one wheel step up. Only button
    // 3 yields MouseButton events, hence exactly two.
    ASSERT_TRUE(WindowTest::runX("xdotool click 3 click 4"));
    ASSERT_TRUE(WindowTest::pumpUntil([&] { return !window->eventsOf({EC::MouseWheel}).empty(); }))
        << WindowTest::describe(window->events);
    const std::vector<Event> clicks = window->eventsOf({EC::MouseButton});
    ASSERT_EQ(2u, clicks.size()) << WindowTest::describe(window->events);
    EXPECT_EQ(VM::UIA::MouseButton::Right, clicks[0].mouse.button);
    EXPECT_EQ(VM::UIA::MouseAction::Press, clicks[0].mouse.action);
    EXPECT_EQ(VM::UIA::MouseAction::Release, clicks[1].mouse.action);
    // A wheel event reuses the button and action fields for its amount and axis. Its position is
    // where the drag left the pointer.
    const Event wheel = window->eventsOf({EC::MouseWheel}).front();
    EXPECT_EQ(120, wheel.mouse.button) << "one notch up";
    EXPECT_EQ(1, wheel.mouse.action) << "vertical";
    EXPECT_EQ(30, wheel.mouse.position.x);
    EXPECT_EQ(40, wheel.mouse.position.y);

    window->events.clear();
    // The point 500,400 lies outside the 300 by 200 client area, so the window has to report that
    // the mouse left.
    ASSERT_TRUE(WindowTest::runX("xdotool mousemove " + screenPoint(hwnd, 500, 400)));
    EXPECT_TRUE(WindowTest::pumpUntil([&] { return !window->eventsOf({EC::MouseLeave}).empty(); }))
        << WindowTest::describe(window->events);
}

TEST_F(InputThroughX, KeysTextAndModifiers) {
    RecordingWindow* window = createWindow(300, 200, 0, 100, 100);
    HWND hwnd = window->hwnd();
    // The window needs the foreground and focus for X key events to reach it. Pumping lets
    // activation settle, and clearing drops the events it caused.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    WindowTest::pumpMessages(100);
    window->events.clear();

    // A plain press and release of a gives KeyDown and KeyUp with the uppercase key code and no
    // modifier bits, plus the lower-case text between them.
    ASSERT_TRUE(WindowTest::runX("xdotool key a"));
    ASSERT_TRUE(WindowTest::pumpUntil([&] { return !window->eventsOf({EC::KeyUp}).empty(); }))
        << WindowTest::describe(window->events);
    std::vector<Event> keys = window->eventsOf({EC::KeyDown, EC::TextInput, EC::KeyUp});
    ASSERT_EQ(3u, keys.size()) << WindowTest::describe(window->events);
    EXPECT_EQ(EC::KeyDown, keys[0].code);
    EXPECT_EQ(static_cast<std::uint32_t>('A'), keys[0].key.key);
    EXPECT_EQ('A', keys[0].key.positionKey);
    EXPECT_TRUE(keys[0].key.firstPress);
    EXPECT_EQ("a", keys[1].text);
    EXPECT_EQ(static_cast<std::uint32_t>('A'), keys[2].key.key);

    window->events.clear();
    ASSERT_TRUE(WindowTest::runX("xdotool key shift+a"));
    ASSERT_TRUE(WindowTest::pumpUntil([&] { return window->eventsOf({EC::ModifiersChanged}).size() >= 2; }))
        << WindowTest::describe(window->events);
    const std::vector<Event> shifted = window->eventsOf({EC::ModifiersChanged, EC::KeyDown, EC::TextInput});
    ASSERT_GE(shifted.size(), 4u) << WindowTest::describe(window->events);
    EXPECT_EQ(EC::ModifiersChanged, shifted[0].code);
    EXPECT_EQ(0x10000000, shifted[0].value);
    EXPECT_EQ(EC::KeyDown, shifted[1].code);
    EXPECT_EQ(0x10000000u, shifted[1].key.key) << "Shift alone: only the modifier bit";
    EXPECT_EQ(VM::UIA::KeyCode::None, shifted[1].key.positionKey);
    // This is the Shift bit combined with 'A' (0x41), just as the Control+Q case in the message
    // test combines its bit with 'Q'.
    EXPECT_EQ(0x10000041u, shifted[2].key.key);
    EXPECT_EQ("A", shifted[3].text);
    EXPECT_EQ(0, window->eventsOf({EC::ModifiersChanged}).back().value) << "Shift released";

    // Keys the window does not handle go on to the application with the same payload.
    bool applicationSawKey = false;
    // handledCodes is not set in this test, so the window handles no key codes and its KeyDown
    // events also reach the application.
    for (const Event& e : application().events)
        applicationSawKey |= e.code == EC::KeyDown && e.key.key == 0x10000041u && e.key.positionKey == 'A';
    EXPECT_TRUE(applicationSawKey) << WindowTest::describe(application().events);
}

}  // namespace
