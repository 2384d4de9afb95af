// Top-level windows on the X display: frame, position, title, close and show.
#include "WindowTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/WindowImpl.h"
#include "vm/uia/WindowParams.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using VM::UIA::WindowParams;
using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;

using WindowFrame = WindowFixture;

// Reads the text into a zero-filled buffer of 256 wide characters, so a window with no text gives
// an empty string and a longer text would be cut to 255 characters.
std::wstring windowText(HWND hwnd) {
    wchar_t text[256] = {};
    GetWindowTextW(hwnd, text, 256);
    return text;
}

// Returns the desktop work area that the clamping checks compare against; the rectangle stays all
// zero if the query fails.
RECT workArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

TEST_F(WindowFrame, AFixedSizeWindowHasExactlyItsClientSizeAndNoSizingFrame) {
    RecordingWindow* window = createWindow(627, 335, WindowParams::OptionFixedSize);
    HWND hwnd = window->hwnd();
    ASSERT_NE(nullptr, hwnd);

    RECT client{}, frame{};
    GetClientRect(hwnd, &client);
    GetWindowRect(hwnd, &frame);
    EXPECT_EQ(627, client.right);
    EXPECT_EQ(335, client.bottom);
    RECT expected{0, 0, 627, 335};
    // The expected frame comes from the same Win32 routine, with no menu and no extended style, so
    // the check holds whatever border widths the driver draws.
    ASSERT_TRUE(AdjustWindowRectEx(&expected, 0x02CA0000, FALSE, 0));
    EXPECT_EQ(expected.right - expected.left, frame.right - frame.left);
    EXPECT_EQ(expected.bottom - expected.top, frame.bottom - frame.top);

    // These style bits are what keep the window from resizing: no thick frame gives no sizing
    // border, and no maximize box stops zooming, while minimizing stays available.
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    EXPECT_EQ(0, style & WS_THICKFRAME);
    EXPECT_EQ(0, style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    // The library's clientSize(true) must agree with the native client rectangle checked above.
    EXPECT_EQ(627, window->clientSize(true).width);
    EXPECT_EQ(335, window->clientSize(true).height);

    // Dragging the right edge through the X server leaves the size alone; a
    // resizable window next to it grows by the same drag.
    RecordingWindow* resizable = createWindow(300, 200, 0, 100, 600);
    // Presses 2 pixels inside the right edge at mid-height, then moves 30 and 60 pixels right
    // before releasing. The pauses let each step arrive as its own X event. For example, a frame
    // spanning 100 to 700 across and 100 to 500 down is pressed at 698,300 and moved to 728 and
    // then 758. Returns what runX reports, so a failed xdotool run stops the test.
    auto dragRightEdge = [](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        const int x = r.right - 2, y = (r.top + r.bottom) / 2;
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        return WindowTest::runX("xdotool mousemove " + at + " sleep 0.1 mousedown 1 sleep 0.1 mousemove " +
                                std::to_string(x + 30) + " " + std::to_string(y) + " sleep 0.1 mousemove " +
                                std::to_string(x + 60) + " " + std::to_string(y) + " sleep 0.2 mouseup 1");
    };
    // Both drags run before any pumping, and the single pumpMessages(200) then handles what they
    // produced for both windows.
    ASSERT_TRUE(dragRightEdge(hwnd));
    ASSERT_TRUE(dragRightEdge(resizable->hwnd()));
    WindowTest::pumpMessages(200);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(627, client.right);
    EXPECT_EQ(335, client.bottom);
    RECT grown{};
    GetClientRect(resizable->hwnd(), &grown);
    // The resizable window is the control case. If it did not grow, the drag missed the frame, and
    // the unchanged fixed size proves nothing.
    EXPECT_GT(grown.right, 300) << "the drag did not reach the frame, so the first check shows nothing";
}

TEST_F(WindowFrame, APositionOutsideTheWorkAreaIsClampedToItsEdges) {
    const RECT work = workArea();
    struct Case {
        const char* name;
        int x, y;
        int expectedX, expectedY;
    };
    // Only the top-left corner is clamped, not the whole window. With a work area of 0,0 to
    // 1920,1040, the first case asks for 2420,1540 and expects 1920,1040, which leaves the 200 by
    // 100 window hanging past the edge. A position exactly on the right edge stays where it is.
    const Case cases[] = {
        {"far right and below", work.right + 500, work.bottom + 500, work.right, work.bottom},
        {"left of and above", work.left - 300, work.top - 300, work.left, work.top},
        {"exactly on the right edge", work.right, 10, work.right, 10},
        {"inside", 40, 50, 40, 50},
    };
    for (const Case& c : cases) {
        // The window is added to m_windows before create, so it is already listed if an ASSERT
        // below leaves the test early.
        auto* window = new RecordingWindow;
        m_windows.push_back(window);
        WindowParams params;
        // Only size and position are flagged. The rect carries both as a corner plus a 200 by 100
        // extent, and no visibility option is given.
        params.fields = WindowParams::FieldSize | WindowParams::FieldPosition;
        params.rect = VM::GP::Rect{c.x, c.y, c.x + 200, c.y + 100};
        window->create(params);
        RECT frame{};
        ASSERT_TRUE(GetWindowRect(window->hwnd(), &frame)) << c.name;
        EXPECT_EQ(c.expectedX, frame.left) << c.name;
        EXPECT_EQ(c.expectedY, frame.top) << c.name;
        EXPECT_FALSE(IsWindowVisible(window->hwnd())) << c.name << ": created hidden";
    }
}

TEST_F(WindowFrame, TheTitleCarriesAStarWhileModified) {
    RecordingWindow* window = createWindow(200, 100);
    HWND hwnd = window->hwnd();
    VM::UIA::DETAIL::WindowImpl* impl = window->impl();
    EXPECT_EQ(L"Window test", windowText(hwnd));
    impl->setModified(true);
    EXPECT_EQ(L"Window test*", windowText(hwnd));
    // The two UTF-8 bytes must arrive as the single wide character U+00E9. Because the window is
    // still modified, the new title gets the star as well.
    impl->setTitle("Q7 \xC3\xA9");  // UTF-8 e acute
    EXPECT_EQ(L"Q7 \u00E9*", windowText(hwnd));
    impl->setModified(false);
    EXPECT_EQ(L"Q7 \u00E9", windowText(hwnd));
    // Modified is already off here, so a null title leaves no star behind.
    impl->setTitle(nullptr);
    EXPECT_EQ(L"", windowText(hwnd));

    // A title filled in by hand without its NUL is read to its end, not past it.
    auto* unterminated = new RecordingWindow;
    m_windows.push_back(unterminated);
    WindowParams params;
    params.fields = WindowParams::FieldTitle;
    params.title = {'Q', '7'};
    unterminated->create(params);
    EXPECT_EQ(L"Q7", windowText(unterminated->hwnd()));

    // Without a title of its own the window keeps the text it shows.
    auto* untitled = new RecordingWindow;
    m_windows.push_back(untitled);
    untitled->create(WindowParams{});
    // The text is set natively, bypassing the library, so a starred result can only come from the
    // text the window currently shows.
    SetWindowTextW(untitled->hwnd(), L"Shown");
    untitled->impl()->setModified(true);
    EXPECT_EQ(L"Shown*", windowText(untitled->hwnd()));
}

TEST_F(WindowFrame, ClosingAsksTheApplicationAndARefusalKeepsTheWindow) {
    RecordingWindow* window = createWindow(200, 100);
    HWND hwnd = window->hwnd();
    // With allowQuit false the application refuses the quit query, so WM_CLOSE must return 0 and
    // the window must survive.
    application().allowQuit = false;
    EXPECT_EQ(0, SendMessageW(hwnd, WM_CLOSE, 0, 0));
    EXPECT_TRUE(IsWindow(hwnd));
    // The window sees the close request once, and the application's only event is the quit query.
    ASSERT_EQ(1u, window->eventsOf({EC::WindowClose}).size());
    ASSERT_EQ(1u, application().events.size());
    EXPECT_EQ(EC::AppQuitQuery, application().events[0].code);

    // The same message is sent again, now approved, and this time it destroys the window.
    application().allowQuit = true;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    // Events were not cleared after the refusal, so a count of one also shows that the refused
    // close destroyed nothing.
    EXPECT_EQ(1u, window->eventsOf({EC::WindowDestroyed}).size());
    EXPECT_EQ(nullptr, window->impl()) << "the object forgets the native window that is gone";
    EXPECT_TRUE(application().isQuitRequested()) << "destroying the top-level window asks the application to quit";
}

TEST_F(WindowFrame, ClosingTheMainWindowEndsTheMessageLoop) {
    RecordingWindow* window = createWindow(200, 100);
    HWND hwnd = window->hwnd();
    ASSERT_EQ(window, application().mainWindow());
    // The message is posted rather than sent, so it is only handled once run() below starts
    // pumping the queue.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    // A stuck loop ends the test after 5 s instead of hanging it.
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(1); });
    application().run();
    // The timer is killed once run() returns, so it cannot post a quit into a later loop.
    KillTimer(nullptr, guard);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_TRUE(application().isQuitRequested());
    ASSERT_FALSE(application().events.empty());
    // The quit query has to come before any other application event that closing produces.
    EXPECT_EQ(EC::AppQuitQuery, application().events[0].code) << "the application was asked first";
}

TEST_F(WindowFrame, ShowingAHiddenWindowAnnouncesItOnce) {
    auto* window = new RecordingWindow;
    m_windows.push_back(window);
    window->create(WindowParams{});
    ASSERT_FALSE(window->isVisible());
    window->show(true);
    EXPECT_TRUE(window->isVisible());
    // A second show(true) on a window that is already visible must not announce it again.
    window->show(true);
    EXPECT_EQ(1u, window->eventsOf({EC::WindowShowing}).size());
    // Hiding adds no WindowShowing event, and the count of one below also includes the earlier
    // show.
    window->show(false);
    EXPECT_FALSE(IsWindowVisible(window->hwnd()));
    EXPECT_EQ(1u, window->eventsOf({EC::WindowShowing}).size());
}

TEST_F(WindowFrame, PlacementReportsAndRestoresStateAndRestoredRectangle) {
    // The last two arguments are the 150,120 position that the restored rectangle reports below.
    RecordingWindow* window = createWindow(300, 200, 0, 150, 120);
    VM::UIA::DETAIL::WindowImpl* impl = window->impl();
    VM::UIA::WindowPlacement p = impl->placement();
    EXPECT_EQ(VM::UIA::WindowPlacement::Normal, p.state);
    EXPECT_EQ(300, p.clientSize.width);
    EXPECT_EQ(200, p.clientSize.height);
    RECT frame{};
    GetWindowRect(window->hwnd(), &frame);
    // placement() gives the frame's top-left as its position, while its size is the 300 by 200
    // client area.
    EXPECT_EQ(frame.left, p.position.x);
    EXPECT_EQ(frame.top, p.position.y);

    impl->maximize();
    EXPECT_TRUE(IsZoomed(window->hwnd()));
    EXPECT_EQ(VM::UIA::WindowPlacement::Maximized, impl->placement().state);
    // While maximized the restored rectangle is still the one the window had.
    const VM::GP::Rect restored = impl->normalRect(true);
    EXPECT_EQ(150, restored.left);
    EXPECT_EQ(120, restored.top);
    EXPECT_EQ(300, restored.width());
    EXPECT_EQ(200, restored.height());
    // Moved while maximized, the restored rectangle keeps its size.
    impl->setPosition(VM::GP::Point{170, 130}, true);
    EXPECT_TRUE(IsZoomed(window->hwnd()));
    impl->restore();
    EXPECT_TRUE(impl->isNormal());
    const VM::GP::Rect back = impl->frameRect(true);
    EXPECT_EQ(170, back.left);
    EXPECT_EQ(130, back.top);
    EXPECT_EQ(300, back.width());
    EXPECT_EQ(200, back.height());
    // Minimizing leaves the normal state, so isNormal and isMinimized are mutually exclusive here.
    impl->minimize();
    EXPECT_TRUE(IsIconic(window->hwnd()));
    EXPECT_TRUE(impl->isMinimized());
    EXPECT_FALSE(impl->isNormal());

    VM::UIA::WindowPlacement wanted;
    wanted.state = VM::UIA::WindowPlacement::Normal;
    wanted.position = VM::GP::Point{60, 70};
    wanted.clientSize = VM::GP::Size{320, 240};
    // From the minimized state, a Normal placement restores the window, sizes its client area to
    // 320 by 240 and puts the frame's top-left at 60,70.
    impl->setPlacement(wanted);
    EXPECT_TRUE(impl->isNormal());
    VM::GP::Size size = impl->clientSize(true);
    EXPECT_EQ(320, size.width);
    EXPECT_EQ(240, size.height);
    GetWindowRect(window->hwnd(), &frame);
    EXPECT_EQ(60, frame.left);
    EXPECT_EQ(70, frame.top);

    // A client size larger than the desktop is dropped, the position kept.
    wanted.clientSize = VM::GP::Size{100000, 100};
    wanted.position = VM::GP::Point{80, 90};
    // The height of 100 fits, yet it is refused together with the oversized width. The client
    // stays 320 by 240, so the size is taken or refused as a pair.
    impl->setPlacement(wanted);
    size = impl->clientSize(true);
    EXPECT_EQ(320, size.width);
    EXPECT_EQ(240, size.height);
}

TEST_F(WindowFrame, ClientSizeAndPositionSettersWorkInClientTerms) {
    RecordingWindow* window = createWindow(300, 200, 0, 150, 120);
    VM::UIA::DETAIL::WindowImpl* impl = window->impl();
    // In client terms the client area itself becomes exactly 410 by 230, whatever the frame adds.
    impl->setClientSize(VM::GP::Size{410, 230}, true);
    RECT client{};
    GetClientRect(window->hwnd(), &client);
    EXPECT_EQ(410, client.right);
    EXPECT_EQ(230, client.bottom);

    // In client terms the point is the client origin on screen, as ClientToScreen(0,0) shows.
    // frameRect(true) reports that same origin and the client width.
    impl->setPosition(VM::GP::Point{200, 210}, true);
    POINT origin{0, 0};
    ClientToScreen(window->hwnd(), &origin);
    EXPECT_EQ(200, origin.x);
    EXPECT_EQ(210, origin.y);
    const VM::GP::Rect r = impl->frameRect(true);
    EXPECT_EQ(200, r.left);
    EXPECT_EQ(210, r.top);
    EXPECT_EQ(410, r.width());

    // A hidden window is moved and sized without being shown.
    auto* hidden = new RecordingWindow;
    m_windows.push_back(hidden);
    hidden->create(WindowParams{});
    // The rectangle is given as corners, so 30,40 to 230,140 is 200 by 100, and it is applied
    // without making the window visible.
    hidden->impl()->setFrameRect(VM::GP::Rect{30, 40, 230, 140}, true);
    EXPECT_FALSE(IsWindowVisible(hidden->hwnd()));
    const VM::GP::Rect moved = hidden->impl()->frameRect(true);
    EXPECT_EQ(30, moved.left);
    EXPECT_EQ(40, moved.top);
    EXPECT_EQ(200, moved.width());
    EXPECT_EQ(100, moved.height());

    // A position beyond the work area stops 4 pixels inside its right and bottom edges.
    const RECT work = workArea();
    // Called with false, the position lands on the frame. With the work area's right edge at 1920,
    // asking for 2020 gives a frame left of 1916. Creation, by contrast, clamps exactly onto the
    // edge.
    impl->setPosition(VM::GP::Point{work.right + 100, work.bottom + 100}, false);
    RECT frame{};
    GetWindowRect(window->hwnd(), &frame);
    EXPECT_EQ(work.right - 4, frame.left);
    EXPECT_EQ(work.bottom - 4, frame.top);
}

}  // namespace
