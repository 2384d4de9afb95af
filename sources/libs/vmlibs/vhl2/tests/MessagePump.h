#pragma once
// Takes this thread's messages until a condition holds, so that broadcasts sent to its
// windows arrive.

#include <windows.h>

#include <chrono>

namespace VM::VHL2::TEST {

template <class Condition>
bool pumpMessagesUntil(Condition condition, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

}  // namespace VM::VHL2::TEST
