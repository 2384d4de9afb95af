// The pane on a real window of the X display: painted pixels read back from
// the screen, the mouse and the keyboard driven through the X server, the
// widgets' timers on the window's own tick.
#include "WidgetTestSupport.h"
#include "WidgetWindowSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace VM::VWL {
namespace {

using Testing::makeWidget;
using Testing::PaintedWidget;
using Testing::pumpUntil;
using Testing::runX;
using Testing::screenPixels;
using Testing::screenPoint;
using Testing::tLog;
namespace EC = UIA::EventCode;

using WidgetWindowTest = Testing::WidgetWindowFixture;

// These are the client size of every test window and the row stride of the pixel buffers read back
// from the screen.
constexpr int Width = 240;
constexpr int Height = 120;

// A root with two buttons-to-be and a focusable field; every widget logs.
struct Board {
    // Red "left" and blue "right" share the band from y 20 to 60, green "field" spans y 80 to 110,
    // and all four widgets write to the same log.
    Board() {
        root = makeWidget(0xFF202020, {0, 0, Width, Height}, &log);
        left = makeWidget(0xFFFF0000, {20, 20, 100, 60}, &log);
        right = makeWidget(0xFF0000FF, {140, 20, 220, 60}, &log);
        field = makeWidget(0xFF00FF00, {20, 80, 220, 110}, &log);
        // Only "field" can take focus, which the key test relies on when it clicks there.
        field->setFlag(WidgetFlags::Focusable, true);
        root->addChild(left, "left");
        root->addChild(right, "right");
        root->addChild(field, "field");
    }
    // The log lines that hold one of the texts.
    tLog only(std::initializer_list<const char*> texts) const {
        // Each line is added at most once, because the inner loop stops at the first matching
        // text, and log order is kept.
        tLog out;
        for (const std::string& line : log)
            for (const char* text : texts)
                if (line.find(text) != std::string::npos) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
    // The match is on the whole line, not on a substring.
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    tLog log;
    std::shared_ptr<PaintedWidget> root, left, right, field;
};

// Drops the top byte, so 0xFFFF0000 becomes 0xFF0000 and can be compared with screen pixels.
std::uint32_t rgb(std::uint32_t argb) { return argb & 0xFFFFFF; }

TEST_F(WidgetWindowTest, TheTreeIsPaintedToTheScreenAndChangesFollowOnTheTick) {
    Board board;
    Testing::WidgetWindow* window = createWindow(board.root, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);
    EXPECT_EQ((GP::Size{Width, Height}), window->size()) << "the pane took the client size";
    ASSERT_NE(nullptr, window->timer()) << "the cycle's timer runs while the window exists";

    // Reads the pixel at row y, column x, with Width as the row stride.
    auto at = [&](const std::vector<std::uint32_t>& pixels, int x, int y) { return pixels[y * Width + x]; };
    std::vector<std::uint32_t> pixels;
    // The screen is read again on each try until the red of "left" shows at (30,30).
    ASSERT_TRUE(pumpUntil([&] {
        pixels = screenPixels(hwnd, Width, Height);
        return at(pixels, 30, 30) == 0xFF0000;
    })) << "first pixel 0x"
        << std::hex << at(pixels, 30, 30);
    // These points are the root at (5,5), "right" at (150,30) and "field" at (100,100).
    EXPECT_EQ(0x202020u, at(pixels, 5, 5));
    EXPECT_EQ(0x0000FFu, at(pixels, 150, 30));
    EXPECT_EQ(0x00FF00u, at(pixels, 100, 100));

    // A setter paints nothing itself: the next tick does.
    board.left->setColour(0xFFFFFF00);
    // Straight after setColour the canvas still holds red; yellow appears only after messages are
    // pumped.
    EXPECT_EQ(0xFF0000u, rgb(Testing::pixelAt(*window->canvas().picture(), 30, 30)));
    ASSERT_TRUE(pumpUntil([&] {
        pixels = screenPixels(hwnd, Width, Height);
        return at(pixels, 30, 30) == 0xFFFF00;
    }));
    EXPECT_EQ(0x0000FFu, at(pixels, 150, 30));
    // Saved as pictures/widget-window.png.
    Testing::writePicture(*window->canvas().picture(), "widget-window");
}

TEST_F(WidgetWindowTest, TheMouseThroughTheXServerReachesTheWidgetUnderIt) {
    Board board;
    Testing::WidgetWindow* window = createWindow(board.root, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);

    // The point (30,25) minus the origin of "left" at (20,20) gives the local position (10,5) that
    // appears in the log.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 30, 25)));
    ASSERT_TRUE(pumpUntil([&] { return window->hoverWidget() == board.left.get(); }));
    EXPECT_TRUE(pumpUntil([&] { return board.logged("left:1004@10,5"); })) << ::testing::PrintToString(board.log);

    board.log.clear();
    ASSERT_TRUE(runX("xdotool mousedown 1"));
    ASSERT_TRUE(pumpUntil([&] { return window->captureWidget() == board.left.get(); }));
    EXPECT_TRUE(board.left->isDown());
    EXPECT_TRUE(board.logged("left:100002@10,5"));
    // During capture, "left" still receives the move, at (150 - 20, 30 - 20) = (130,10).
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 150, 30)));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("left:100026@130,10"); }))
        << "the capture keeps the drag: " << ::testing::PrintToString(board.log);
    EXPECT_EQ(board.left.get(), window->hoverWidget());
    ASSERT_TRUE(runX("xdotool mouseup 1"));
    ASSERT_TRUE(pumpUntil([&] { return window->captureWidget() == nullptr; }));
    EXPECT_TRUE(board.logged("left:100008@130,10"));
    // The code that "right" logs for a click below does not appear for "left" when the button is
    // released outside it.
    EXPECT_FALSE(board.logged("left:100014@130,10")) << "released elsewhere: no click";
    EXPECT_EQ(board.right.get(), window->hoverWidget());

    board.log.clear();
    // The pointer is still at (150,30), which is (10,10) inside "right". The three lines must
    // appear in this order.
    ASSERT_TRUE(runX("xdotool click 1"));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("right:100014@10,10"); })) << ::testing::PrintToString(board.log);
    EXPECT_EQ((tLog{"right:100002@10,10", "right:100008@10,10", "right:100014@10,10"}),
              board.only({":10000", ":10001"}));

    // (400,300) lies outside the 240x120 client area.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 400, 300)));
    EXPECT_TRUE(pumpUntil([&] { return window->hoverWidget() == nullptr; }));
    // Enter and leave follow moves: the widget entered last is told.
    EXPECT_EQ(1u, board.only({"left:1005"}).size()) << ::testing::PrintToString(board.log);
    EXPECT_EQ(nullptr, window->enteredWidget());
}

TEST_F(WidgetWindowTest, KeysReachTheFocusedWidget) {
    Board board;
    Testing::WidgetWindow* window = createWindow(board.root, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);
    // The window is brought forward and focused so that X key events reach it.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    // (50,95) lies inside "field", so the click gives it focus.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 50, 95) + " click 1"));
    ASSERT_TRUE(pumpUntil([&] { return window->focusWidget() == board.field.get(); }));
    EXPECT_TRUE(board.field->hasFocus());
    // Set after focus: handleKey returns this flag.
    board.field->acceptKeys = true;
    board.log.clear();
    ASSERT_TRUE(runX("xdotool key a"));
    EXPECT_TRUE(pumpUntil([&] { return board.logged("field:key1100"); })) << ::testing::PrintToString(board.log);
    EXPECT_TRUE(board.only({"left:key", "right:key", "root:key"}).empty()) << "only the focus chain is offered keys";

    // Losing the window's focus drops the focus widget.
    window->handleEvent(EC::FocusOut, nullptr, 0);
    EXPECT_EQ(nullptr, window->focusWidget());
}

TEST_F(WidgetWindowTest, AnOverlayIsPaintedAboveTheRootAndHitFirst) {
    Board board;
    Testing::WidgetWindow* window = createWindow(board.root, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);
    // The magenta popup covers parts of "left", "right" and "field". It is added both as a child
    // of root and as an overlay of the window.
    auto popup = makeWidget(0xFFFF00FF, {60, 40, 180, 90}, &board.log);
    popup->setOverlay(true);
    board.root->addChild(popup, "popup");
    window->addOverlayWidget(popup);
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(pumpUntil([&] {
        pixels = screenPixels(hwnd, Width, Height);
        // (70,50) lies in both the popup and "left", so magenta there shows the popup is painted
        // on top. (30,30) and (30,100) lie outside the popup and keep their colours.
        return pixels[50 * Width + 70] == 0xFF00FF;
    }));
    EXPECT_EQ(0xFF0000u, pixels[30 * Width + 30]);
    EXPECT_EQ(0x00FF00u, pixels[100 * Width + 30]);
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 70, 50)));
    EXPECT_TRUE(pumpUntil([&] { return window->hoverWidget() == popup.get(); }));
}

TEST_F(WidgetWindowTest, AWidgetsTimerFiresOnTheWindowsTick) {
    Board board;
    Testing::WidgetWindow* window = createWindow(board.root, Width, Height);
    board.right->setTimer(2);
    const DWORD start = GetTickCount();
    ASSERT_TRUE(pumpUntil([&] { return board.logged("right:timer"); }));
    EXPECT_GE(GetTickCount() - start, 40u) << "not before the second tick";
    // After firing, the window's timer table is either empty or its first entry's value is 0.
    EXPECT_TRUE(window->timers().empty() || window->timers().begin()->second == 0);
    board.right->setTimer(1);
    // Matches "timer" lines from any widget, so this waits for the second firing after a new timer
    // is set.
    ASSERT_TRUE(pumpUntil([&] { return board.only({"timer"}).size() == 2; }));
}

}  // namespace
}  // namespace VM::VWL
