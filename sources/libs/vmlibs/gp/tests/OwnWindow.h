#pragma once
// Finds a window of this process by its title. Test processes that run side by side in
// one Wine session each have a notification window of the same title, so a look-up by
// title alone may reach another process's window.

#include <windows.h>

#include <string>

namespace VM::GP::TEST {

// The first top-level window of this process titled `title`; null when there is none.
inline HWND ownWindowTitled(const std::wstring& title) {
    struct tSearch {
        const std::wstring* title;
        HWND found;
    } search{&title, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* wanted = reinterpret_cast<tSearch*>(parameter);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId())
                return TRUE;
            wchar_t text[128] = {};
            GetWindowTextW(window, text, 128);
            if (*wanted->title != text)
                return TRUE;
            wanted->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace VM::GP::TEST
