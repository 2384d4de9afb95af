#pragma once
// The event-timer manager's master tick from a Win32 thread timer.

#include "vm/uia/EventTimerManager.h"

#include <windows.h>

#include <cstdint>

namespace VM::UIA {

class EventTimerManagerWinBridge : public AbstractEventTimerManagerOsBridge {
public:
    explicit EventTimerManagerWinBridge(EventTimerManager& manager) : m_manager(&manager) {}
    ~EventTimerManagerWinBridge() override;

    void start(std::int32_t periodMs) override;
    void stop() override;
    void captureDpiContext() override;

    std::uint64_t timerId() const { return m_timerId; }

    // The thread timer's procedure; public for the WM_TIMER of a stopped timer test.
    static void CALLBACK timerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

private:
    void onTimer();

    EventTimerManager* m_manager;
    DPI_AWARENESS_CONTEXT m_capturedContext = nullptr;
    DPI_AWARENESS_CONTEXT m_savedContext = nullptr;
    std::uint64_t m_timerId = 0;
};

}  // namespace VM::UIA
