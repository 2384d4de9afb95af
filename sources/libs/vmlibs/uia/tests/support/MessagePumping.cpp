/*
 * Keeps this thread's message queue served while a test waits: pumpMessages drains it for a fixed
 * time, and pumpUntil drains it, then tests a condition, every 5 ms until its deadline.
 */
#include "MessagePumping.h"

#include <windows.h>

namespace VM::UIA::Testing {

void pumpMessages(int milliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // With zero milliseconds the deadline is already reached, so the queue is drained once and
        // nothing sleeps.
        if (milliseconds > 0)
            Sleep(5);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(timeoutMilliseconds);
    for (;;) {
        pumpMessages(0);
        if (condition())
            return true;
        // The signed difference keeps working when GetTickCount wraps.
        if (static_cast<int>(end - GetTickCount()) <= 0)
            return false;
        Sleep(5);
    }
}

}  // namespace VM::UIA::Testing
