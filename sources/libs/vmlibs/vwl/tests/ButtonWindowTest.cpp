// A button on a real window of the X display, the mouse driven through the X
// server: its signals for press, click, release outside, double click, right
// click, enter and leave, auto-repeat and the hover time-out, and its frame,
// which follows its state on the screen.

#include "WidgetTestSupport.h"
#include "WidgetWindowSupport.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/Bar.h"
#include "vm/vwl/Button.h"
#include "vm/vwl/Canvas.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace VM::VWL {
namespace {

using Testing::pumpMessages;
using Testing::pumpUntil;
using Testing::runX;
using Testing::screenPixels;
using Testing::screenPoint;
using Testing::tLog;

using ButtonWindowTest = Testing::WidgetWindowFixture;

constexpr int Width = 200;
constexpr int Height = 80;

// The frame is grey, blue under the pointer, red while held down (of rules
// of equal weight the first wins).
const char* const kSheet = "Bar { background-color: #FF202020; margin: 20; }\n"
                           "Button { width: 100; background-color: #FFC0C0C0; background-border-color: #FF808080; }\n"
                           "Button:down { background-border-color: #FFFF0000; }\n"
                           "Button:over { background-border-color: #FF0000FF; }\n";

// A bar of margin 20 holding one button: (20, 20) to (120, 60) on the window.
struct ButtonBoard {
    // Loads the sheet into the global sheet before the bar and button are built. EXPECT rather
    // than ASSERT is used because this is a constructor, not a test body.
    ButtonBoard() {
        EXPECT_TRUE(StyleSheetManager::instance().globalSheet().processString(kSheet));
        bar = std::make_shared<Bar>();
        bar->init(Edge::Right, nullptr);
        button = std::make_shared<Button>();
        button->init("Press", nullptr);
        // The sheet's bar margin of 20 puts the button at (20, 20). Its width of 100 comes from
        // the sheet, and its height of 40 is the window's 80 less both margins; the first test
        // checks both values.
        bar->addChild(button, "button");
        // Logs the secondPress flag and the press point relative to the button. For example,
        // window point (50, 30) less the button's origin (20, 20) logs "pressed(0)@30,10".
        button->pressed.connect([this](const ButtonImpl::tSignalData* d, const GP::Point& at) {
            log.push_back("pressed(" + std::to_string(d->secondPress) + ")@" + std::to_string(at.x) + "," +
                          std::to_string(at.y));
        });
        button->clicked.connect([this](const ButtonImpl::tSignalData* d) {
            log.push_back("clicked(" + std::to_string(d->secondPress) + ")");
        });
        button->doubleClicked.connect([this](const ButtonImpl::tSignalData*) { log.push_back("doubleClicked"); });
        button->entered.connect([this] { log.push_back("entered"); });
        button->exited.connect([this] { log.push_back("exited"); });
        button->released.connect([this] { log.push_back("released"); });
        button->rightClicked.connect([this](const UIA::MouseEventData*) { log.push_back("rightClicked"); });
        button->hoverTimeout.connect([this] { log.push_back("hoverTimeout"); });
        // Repeats are only counted, not logged, so holding the button doesn't swamp the log whose
        // exact order the tests compare.
        button->repeated.connect([this] { ++repeats; });
    }
    // Searches anywhere in the log. It is used inside pumpUntil because signals arrive only as the
    // X events are pumped.
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // Swaps the log out and leaves it empty, so each step of a test compares only the signals it
    // caused.
    tLog take() {
        tLog taken;
        taken.swap(log);
        return taken;
    }

    tLog log;
    int repeats = 0;
    std::shared_ptr<Bar> bar;
    std::shared_ptr<Button> button;
};

class ButtonOnScreen {
public:
    explicit ButtonOnScreen(HWND hwnd) : m_hwnd(hwnd) {}
    // Waits until the frame's top-left pixel and the middle show the colours.
    bool shows(std::uint32_t frame, std::uint32_t fill = 0xC0C0C0) {
        return pumpUntil([&] {
            // Row-major with a stride of Width. (20, 20) is the button's top-left frame pixel,
            // (70, 40) is its middle, and (5, 5) lies in the bar's margin.
            m_pixels = screenPixels(m_hwnd, Width, Height);
            return m_pixels[20 * Width + 20] == frame && m_pixels[40 * Width + 70] == fill &&
                   m_pixels[5 * Width + 5] == 0x202020;
        });
    }
    std::string seen() const {
        char text[64];
        // Prints 0 for both pixels when nothing has been grabbed yet.
        std::snprintf(text, sizeof text, "frame %06X fill %06X", m_pixels.empty() ? 0 : m_pixels[20 * Width + 20],
                      m_pixels.empty() ? 0 : m_pixels[40 * Width + 70]);
        return text;
    }

private:
    HWND m_hwnd;
    std::vector<std::uint32_t> m_pixels;
};

// These are the sheet's frame colours without their alpha byte, as the grabbed pixels are
// compared: grey plain, blue over (:over), red held (:down).
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kRed = 0xFF0000;

TEST_F(ButtonWindowTest, ClicksEnterLeaveAndTheFrameFollowTheMouse) {
    ButtonBoard board;
    Testing::WidgetWindow* window = createWindow(board.bar, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);
    ButtonOnScreen screen(hwnd);
    // Waits for the first paint before any mouse input, so later colour checks see changes rather
    // than an unpainted window.
    ASSERT_TRUE(screen.shows(kGrey)) << screen.seen();
    EXPECT_EQ((GP::Point{20, 20}), board.button->absolutePosition());
    EXPECT_EQ((GP::Size{100, 40}), board.button->size());

    // (50, 30) on the window is inside the button, which spans (20, 20) to (120, 60).
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 50, 30)));
    ASSERT_TRUE(screen.shows(kBlue)) << "over: " << screen.seen();
    EXPECT_EQ((tLog{"entered"}), board.take());

    ASSERT_TRUE(runX("xdotool mousedown 1"));
    // On failure the log is printed too, to show whether the press reached the button at all.
    ASSERT_TRUE(screen.shows(kRed)) << "down: " << screen.seen() << ::testing::PrintToString(board.log);
    // Writes the canvas picture as it stands while the button is held, under the name
    // "button-down".
    Testing::writePicture(*window->canvas().picture(), "button-down");
    ASSERT_TRUE(runX("xdotool mouseup 1"));
    ASSERT_TRUE(screen.shows(kBlue)) << "released over it: " << screen.seen();
    // The click can come after the frame turns blue, so this waits for it before comparing the
    // whole log.
    ASSERT_TRUE(pumpUntil([&] { return board.logged("clicked(0)"); }));
    EXPECT_EQ((tLog{"pressed(0)@30,10", "released", "clicked(0)"}), board.take());

    // Pressed elsewhere on the button (no double click), dragged off and
    // released outside: no click.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 90, 30) + " mousedown 1 mousemove " +
                     screenPoint(hwnd, 160, 40) + " mouseup 1"));
    // The button is dragged off and released outside, so it ends neither held nor hovered and the
    // frame goes back to grey.
    ASSERT_TRUE(pumpUntil([&] { return board.logged("released"); }));
    ASSERT_TRUE(screen.shows(kGrey)) << "left: " << screen.seen();
    // Extra pumping lets any late click arrive before the log is counted.
    pumpMessages(100);
    const tLog outside = board.take();
    // The press at window point (90, 30) is (70, 10) on the button.
    EXPECT_EQ("pressed(0)@70,10", outside.front());
    EXPECT_EQ(0, std::count(outside.begin(), outside.end(), "clicked(0)")) << ::testing::PrintToString(outside);
    EXPECT_EQ(1, std::count(outside.begin(), outside.end(), "released"));
    EXPECT_TRUE(pumpUntil([&] { return !board.button->isHovered(); }));
    // Enter and leave follow moves without a held button: the next one outside leaves.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 165, 45)));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("exited"); }));

    // Back in: a double click, then a right click.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 60, 40)));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("entered"); }));
    // Drops the "entered" entry so the double click's log compares exactly.
    board.take();
    // Two clicks 80 apart, so the second press counts as a second press and reports secondPress as
    // 1.
    ASSERT_TRUE(runX("xdotool click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(pumpUntil([&] { return board.log.size() >= 6; })) << ::testing::PrintToString(board.log);
    // The second press logs "clicked(1)" before "released", the reverse of the first click. Each
    // physical press yields exactly one "pressed".
    EXPECT_EQ((tLog{"pressed(0)@40,20", "released", "clicked(0)", "pressed(1)@40,20", "clicked(1)", "released"}),
              board.take())
        << "one pressed per physical press";
    ASSERT_TRUE(runX("xdotool click 3"));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("rightClicked"); }));
    // Pumps a while so any stray left-button signal would show up in the exact comparison.
    pumpMessages(100);
    EXPECT_EQ((tLog{"rightClicked"}), board.take());

    // (190, 75) lies in the bar's margin, outside the button, so the pointer leaves it.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 190, 75)));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("exited"); }));
    ASSERT_TRUE(screen.shows(kGrey)) << screen.seen();
}

// Held down, the button repeats on the window's 40 ms tick until the release,
// and stops when another window takes the mouse capture.
TEST_F(ButtonWindowTest, HoldingRepeatsUntilTheReleaseOrTheCaptureIsLost) {
    ButtonBoard board;
    Testing::WidgetWindow* window = createWindow(board.bar, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);
    ButtonOnScreen screen(hwnd);
    ASSERT_TRUE(screen.shows(kGrey)) << screen.seen();

    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 50, 30) + " mousedown 1"));
    // At least three repeats while held shows the repeat runs on the tick, not once per press.
    ASSERT_TRUE(pumpUntil([&] { return board.repeats >= 3; })) << board.repeats << ::testing::PrintToString(board.log);
    ASSERT_TRUE(runX("xdotool mouseup 1"));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("clicked(0)"); }));
    board.take();
    const int afterRelease = board.repeats;
    // Pumping more after the release must add no repeats.
    pumpMessages(300);
    EXPECT_EQ(afterRelease, board.repeats) << "the release stops the repeat";

    // The second hold uses a different point, (90, 30), on the button; the repeat count must rise
    // again from its value after the release.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 90, 30) + " mousedown 1"));
    ASSERT_TRUE(pumpUntil([&] { return board.repeats >= afterRelease + 2; }));
    ASSERT_TRUE(screen.shows(kRed)) << screen.seen();
    // Another window takes the capture; no release reaches the button.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, other);
    SetCapture(other);
    // Waits until the test window no longer routes the mouse to a widget, which is what ends the
    // button's held state.
    ASSERT_TRUE(pumpUntil([&] { return window->captureWidget() == nullptr; }));
    // Lets any tick already due (two 40 ms ticks fit in 80) run before the repeat count is
    // sampled.
    pumpMessages(80);
    const int afterLoss = board.repeats;
    pumpMessages(300);
    EXPECT_EQ(afterLoss, board.repeats) << "no repeat once the button is no longer held down";
    // Losing the capture must not be reported as a release.
    EXPECT_FALSE(board.logged("released"));
    ASSERT_TRUE(screen.shows(kGrey)) << "no longer down or over: " << screen.seen();
    ReleaseCapture();
    DestroyWindow(other);
    // Lets the X server's button 1 go up so no held button is left for later tests.
    ASSERT_TRUE(runX("xdotool mouseup 1"));
    pumpMessages(50);
}

TEST_F(ButtonWindowTest, TheHoverTimeOutComesAfterItsTicks) {
    ButtonBoard board;
    // Set before the window exists, so the time-out comes three ticks after the pointer enters.
    board.button->setHoverDelay(3);
    Testing::WidgetWindow* window = createWindow(board.bar, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);
    ASSERT_TRUE(ButtonOnScreen(hwnd).shows(kGrey));

    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 50, 30)));
    ASSERT_TRUE(pumpUntil([&] { return board.logged("hoverTimeout"); })) << ::testing::PrintToString(board.log);
    EXPECT_EQ((tLog{"entered", "hoverTimeout"}), board.take());
    // Pumping on with the pointer still resting on the button must not fire the time-out again.
    pumpMessages(200);
    EXPECT_TRUE(board.log.empty()) << "once";
}

}  // namespace
}  // namespace VM::VWL
