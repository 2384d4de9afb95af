#pragma once
// Input through the X server (xdotool), so that Wine sees it as a user's.

#include <windows.h>

#include <string>

namespace UiaTest {

// Starts xdotool with the arguments. Wine cannot wait for a Unix process, so
// callers wait for what the input does instead.
inline bool startXdotool(const std::wstring& arguments) {
    std::wstring commandLine = L"Z:\\usr\\bin\\xdotool " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// Dispatches this thread's messages until the condition holds or the time is up.
template <typename Condition>
bool pumpUntil(Condition condition, DWORD timeoutMs = 3000) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
    return true;
}

}  // namespace UiaTest
