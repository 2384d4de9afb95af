#pragma once
// Answers the modal dialogs that a test opens, from a second thread, as a user
// would: find the dialog window of this process, fill a field, press a button.

#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace UiaTest {

// A visible dialog window of this process other than the ones given; null
// when none appears within the time.
inline HWND waitForDialog(const std::vector<HWND>& except = {}, int timeoutMs = 10000) {
    struct Search {
        const std::vector<HWND>* except;
        HWND found;
    } search{&except, nullptr};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                auto* s = reinterpret_cast<Search*>(context);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t className[64] = {};
                GetClassNameW(window, className, 64);
                if (process != GetCurrentProcessId() || !IsWindowVisible(window) ||
                    std::wstring(className) != L"#32770")
                    return TRUE;
                for (HWND other : *s->except)
                    if (other == window)
                        return TRUE;
                s->found = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

inline void pressButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The file-name field of a file dialog: the edit control inside its combo
// box, or the plain edit control of older dialogs.
inline bool setFileName(HWND dialog, const std::wstring& name) {
    HWND field = GetDlgItem(dialog, 0x47C);
    if (field == nullptr)
        field = GetDlgItem(dialog, 0x480);
    HWND edit = field;
    EnumChildWindows(
        field,
        [](HWND child, LPARAM context) -> BOOL {
            wchar_t className[16] = {};
            GetClassNameW(child, className, 16);
            if (std::wstring(className) != L"Edit")
                return TRUE;
            *reinterpret_cast<HWND*>(context) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&edit));
    return edit != nullptr && SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str())) != 0;
}

// What the file-name field of a file dialog shows.
inline std::wstring fileName(HWND dialog) {
    HWND field = GetDlgItem(dialog, 0x47C);
    if (field == nullptr)
        field = GetDlgItem(dialog, 0x480);
    wchar_t text[MAX_PATH * 2] = {};
    GetWindowTextW(field, text, MAX_PATH * 2);
    return text;
}

// Waits until the control shows the text.
inline bool waitForText(HWND control, const std::wstring& expected, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        wchar_t text[MAX_PATH] = {};
        GetWindowTextW(control, text, MAX_PATH);
        if (expected == text)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Chooses a filter as the user does: the selection, then the notices a
// closing drop-down list sends.
inline void chooseFilter(HWND dialog, int index) {
    HWND filters = GetDlgItem(dialog, 0x470);
    SendMessageW(filters, CB_SETCURSEL, index, 0);
    for (WORD notice : {CBN_SELCHANGE, CBN_SELENDOK})
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(0x470, notice), reinterpret_cast<LPARAM>(filters));
}

// Every child window as "class id text", for a failing test's message.
inline std::wstring describeChildren(HWND dialog) {
    std::wstring text;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM context) -> BOOL {
            wchar_t className[64] = {};
            wchar_t caption[128] = {};
            GetClassNameW(child, className, 64);
            GetWindowTextW(child, caption, 128);
            *reinterpret_cast<std::wstring*>(context) +=
                std::wstring(className) + L" " + std::to_wstring(GetDlgCtrlID(child)) + L" " + caption + L"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

}  // namespace UiaTest
