// What Win32 reports of a top-level window, for the end-to-end walks, which see the
// screen only through the X server.
//   q7_window_probe TITLE [--minimize]
// prints "client W H", "caption TEXT", "iconic 0|1" (after minimizing the window when
// asked); exit code 1 when no window has that title.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    const bool minimize = argc == 3 && std::wstring(argv[2]) == L"--minimize";
    if (argc != 2 && !minimize)
        return 64;
    HWND hwnd = FindWindowW(nullptr, argv[1]);
    if (!hwnd)
        return 1;
    if (minimize)
        ShowWindow(hwnd, SW_MINIMIZE);
    RECT client{};
    GetClientRect(hwnd, &client);
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd, caption, 256);
    char utf8[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, caption, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("client %ld %ld\ncaption %s\niconic %d\n", client.right - client.left, client.bottom - client.top, utf8,
                IsIconic(hwnd) ? 1 : 0);
    return 0;
}
