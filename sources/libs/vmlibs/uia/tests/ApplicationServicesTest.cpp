/*
 * Tests three application services: the message-only window behind async event targets, the table
 * of standard cursors, and the version string for a module without a version resource. Each test
 * loads and then releases its service, and it also checks that loading works again after a
 * release.
 */
#include "vm/uia/AppModule.h"
#include "vm/uia/AsyncEventTargets.h"
#include "vm/uia/StandardCursors.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Test processes running side by side each have a message-only window of this title.
HWND ownAsyncWindow() {
    // FindWindowExW continues after the last window found, so the loop visits every window with
    // this title until one belongs to this process.
    HWND window = nullptr;
    while ((window = FindWindowExW(HWND_MESSAGE, window, nullptr, L"AsyncEventTargetWindow"))) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId())
            return window;
    }
    return nullptr;
}

TEST(AsyncEventTargets, AMessageOnlyWindowAnswersCommandsAndUnknownTargetsAreNotHandled) {
    // Before initialisation there is no window, so nothing is dispatched.
    EXPECT_FALSE(VM::UIA::dispatchAsyncEvent(1, 1));
    ASSERT_TRUE(VM::UIA::initAsyncEventTargets(false));
    const HWND window = ownAsyncWindow();
    ASSERT_NE(nullptr, window);
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    EXPECT_EQ(0u, std::wstring(className).find(L"VMAsyncEventTargetWndClass")) << className;
    // An unregistered target still goes unhandled, yet the window answers WM_COMMAND with 1.
    EXPECT_FALSE(VM::UIA::dispatchAsyncEvent(1, 7));
    EXPECT_EQ(1, SendMessageW(window, WM_COMMAND, 1, 7));

    VM::UIA::shutdownAsyncEventTargets();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(VM::UIA::dispatchAsyncEvent(1, 7));
    // Again after a shutdown, and without a window.
    ASSERT_TRUE(VM::UIA::initAsyncEventTargets(true));
    EXPECT_EQ(nullptr, ownAsyncWindow());
    VM::UIA::shutdownAsyncEventTargets();
}

// Index 12 is the only empty entry; indexes 13 and 14 reuse the hand cursor, and 15 and 16 reuse
// the arrow.
TEST(StandardCursors, SeventeenSystemCursorsWithNoneAtTwelve) {
    const LPCWSTR expected[VM::UIA::StandardCursorCount] = {
        IDC_ARROW,  IDC_CROSS,   IDC_HAND, IDC_IBEAM, IDC_NO,   IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE,
        IDC_SIZEWE, IDC_UPARROW, IDC_WAIT, nullptr,   IDC_HAND, IDC_HAND,    IDC_ARROW,    IDC_ARROW,
    };
    VM::UIA::loadStandardCursors();
    for (int i = 0; i < VM::UIA::StandardCursorCount; ++i) {
        const HCURSOR want = expected[i] ? LoadCursorW(nullptr, expected[i]) : nullptr;
        EXPECT_EQ(want, VM::UIA::standardCursors[i]) << i;
        if (i != 12) {
            EXPECT_NE(nullptr, VM::UIA::standardCursors[i]) << i;
        }
    }
    // Releasing empties the table, and loading again fills it.
    VM::UIA::releaseStandardCursors();
    EXPECT_EQ(nullptr, VM::UIA::standardCursors[0]);
    VM::UIA::loadStandardCursors();
    EXPECT_NE(nullptr, VM::UIA::standardCursors[0]);
    VM::UIA::releaseStandardCursors();
}

// This executable carries no version resource (the module tests' one does).
TEST(FileVersion, AProgramWithoutAVersionResourceGetsQuestionMarks) {
    // On failure, the text already in the string is kept and question marks are appended.
    std::string out = "v";
    EXPECT_FALSE(VM::UIA::fileVersionString(nullptr, out));
    EXPECT_EQ("v?.??.???", out);
}

}  // namespace
