// The window layer's start-up and shutdown, size limits, and window objects
// without a native window.
#include "WindowTestSupport.h"

#include "vm/gp/Module.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Init.h"
#include "vm/uia/WindowImpl.h"
#include "vm/uia/WindowKind.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>

namespace {

using WindowTest::RecordingWindow;
using WindowTest::WindowFixture;
namespace EC = VM::UIA::EventCode;

// Builds the class name by printing the module instance into the format's %p, so it matches only
// classes registered under this module's handle, then asks Windows whether such a class still
// exists for that instance.
bool classRegistered(const wchar_t* format) {
    HINSTANCE instance = nullptr;
    VM::GP::moduleHandle(instance);
    wchar_t name[256];
    std::swprintf(name, 256, format, static_cast<void*>(instance));
    WNDCLASSW info{};
    return GetClassInfoW(instance, name, &info) != 0;
}

// The five formats cover each class start-up is expected to register. After exit none of them may
// remain, and an init after exit must register them again, so start-up and shutdown can run more
// than once.
TEST(WindowLayer, InitRegistersTheFiveClassesOnceAndExitUnregistersThem) {
    const wchar_t* formats[] = {L"VMNormalWindow%p", L"VMFramelessWindow%p", L"VMChildWindow%p", L"VMVSTChildWindow%p",
                                L"VMOverlayWindow%p"};
    ASSERT_TRUE(VM::UIA::init());
    EXPECT_TRUE(VM::UIA::init()) << "a second start-up changes nothing";
    EXPECT_TRUE(VM::UIA::isInitialised());
    for (const wchar_t* f : formats)
        EXPECT_TRUE(classRegistered(f)) << f;
    VM::UIA::exit();
    EXPECT_FALSE(VM::UIA::isInitialised());
    for (const wchar_t* f : formats)
        EXPECT_FALSE(classRegistered(f)) << f;
    ASSERT_TRUE(VM::UIA::init());
    EXPECT_TRUE(classRegistered(formats[0]));
    VM::UIA::exit();
}

using WindowLimits = WindowFixture;

// The handler reports client-area limits of 100 by 50 and 400 by 300. The window procedure must
// widen them by the frame that AdjustWindowRectEx computes from the window's own styles, with no
// menu, and write the results over the 5000 and 10 placed in MINMAXINFO beforehand.
TEST_F(WindowLimits, TheOwnersClientLimitsBecomeFrameLimits) {
    RecordingWindow* window = createHiddenWindow();
    window->onEvent = [](std::int32_t code, void* data, bool& handled) {
        if (code != EC::WindowSizeLimits)
            return;
        auto* limits = static_cast<VM::UIA::WindowSizeLimits*>(data);
        limits->flags = VM::UIA::WindowSizeLimits::MinimumGiven | VM::UIA::WindowSizeLimits::MaximumGiven;
        limits->minimum = VM::GP::Size{100, 50};
        limits->maximum = VM::GP::Size{400, 300};
        handled = true;
    };
    HWND hwnd = window->hwnd();
    RECT frameOfMaximum{0, 0, 400, 300}, frameOfMinimum{0, 0, 100, 50};
    AdjustWindowRectEx(&frameOfMaximum, GetWindowLongW(hwnd, GWL_STYLE), FALSE, GetWindowLongW(hwnd, GWL_EXSTYLE));
    AdjustWindowRectEx(&frameOfMinimum, GetWindowLongW(hwnd, GWL_STYLE), FALSE, GetWindowLongW(hwnd, GWL_EXSTYLE));

    MINMAXINFO info{};
    info.ptMaxTrackSize = POINT{5000, 5000};
    info.ptMinTrackSize = POINT{10, 10};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(frameOfMaximum.right - frameOfMaximum.left, info.ptMaxTrackSize.x);
    EXPECT_EQ(frameOfMaximum.bottom - frameOfMaximum.top, info.ptMaxTrackSize.y);
    EXPECT_EQ(frameOfMinimum.right - frameOfMinimum.left, info.ptMinTrackSize.x);
    EXPECT_EQ(frameOfMinimum.bottom - frameOfMinimum.top, info.ptMinTrackSize.y);

    // Resizing beyond the limits stops at them.
    SetWindowPos(hwnd, nullptr, 0, 0, 2000, 2000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The system clamps the 2000 by 2000 request through the same limits, so the client area ends
    // at 400 by 300. Its left and top are 0, so right and bottom are the sizes.
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(400, client.right);
    EXPECT_EQ(300, client.bottom);
}

// A window object that was never created has no implementation. Queries return neutral values
// (hidden, zero width, scale 1, no activation), the point given to clientToScreen stays 3,4, and
// the other calls return without effect, yet show still records WindowShowing.
TEST(WindowWithoutNativeWindow, EveryOperationDoesNothing) {
    RecordingWindow window;
    EXPECT_EQ(nullptr, window.impl());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(0, window.clientSize(true).width);
    EXPECT_FLOAT_EQ(1.0f, window.scaleFactor());
    EXPECT_FALSE(window.activateTopLevel());
    VM::GP::Point p{3, 4};
    window.clientToScreen(p);
    EXPECT_EQ(3, p.x);
    window.invalidate();
    window.setFocus();
    window.destroy();
    window.show(true);
    ASSERT_EQ(1u, window.eventsOf({EC::WindowShowing}).size()) << "showing is announced all the same";
}

}  // namespace
