/*
 * Drives EventTimerManager::tick from a Win32 thread timer. start creates one timer per bridge and
 * records the id Windows picks in a shared table. timerProc looks that id up to find its bridge,
 * and onTimer ticks the manager under the DPI awareness context captured earlier, restoring the
 * previous context afterwards. stop kills the timer and drops its entry, so late WM_TIMER messages
 * find nothing.
 */
#include "application/win32/EventTimerManagerWinBridge.h"

#include "application/CallbackBoundary.h"
#include "application/EventTimerBackend.h"
#include "vm/gp/Dpi.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace VM::UIA {

namespace {

using GetThreadDpiAwarenessContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)();
using SetThreadDpiAwarenessContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);

// Thread-timer ids to bridges: Windows picks the id, the procedure finds its bridge here.
std::vector<std::pair<std::uint64_t, EventTimerManagerWinBridge*>> timerTable;

}  // namespace

EventTimerManagerWinBridge::~EventTimerManagerWinBridge() { stop(); }

void EventTimerManagerWinBridge::start(std::int32_t periodMs) {
    // A running timer keeps its period; start must follow stop to change it.
    if (m_timerId != 0)
        return;
    // With a null window, Windows ignores the given id 1 and returns a new one, which is why the
    // table maps ids to bridges.
    m_timerId = SetTimer(nullptr, 1, static_cast<UINT>(periodMs), timerProc);
    if (m_timerId != 0)
        timerTable.emplace_back(m_timerId, this);
}

void EventTimerManagerWinBridge::stop() {
    if (m_timerId == 0)
        return;
    KillTimer(nullptr, static_cast<UINT_PTR>(m_timerId));
    timerTable.erase(std::remove_if(timerTable.begin(), timerTable.end(),
                                    [this](const auto& entry) { return entry.second == this; }),
                     timerTable.end());
    m_timerId = 0;
}

void EventTimerManagerWinBridge::captureDpiContext() {
    const auto get = reinterpret_cast<GetThreadDpiAwarenessContextFn>(GP::lookupGetThreadDpiAwarenessContext());
    // When the lookup yields null, no context is captured and onTimer does not switch.
    m_capturedContext = get ? get() : nullptr;
}

void CALLBACK EventTimerManagerWinBridge::timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    if (id == 0)
        return;
    const auto found =
        std::find_if(timerTable.begin(), timerTable.end(), [id](const auto& entry) { return entry.first == id; });
    // A WM_TIMER still queued after stop finds nothing.
    if (found == timerTable.end())
        return;
    found->second->onTimer();
}

void EventTimerManagerWinBridge::onTimer() {
    const auto set = reinterpret_cast<SetThreadDpiAwarenessContextFn>(GP::lookupSetThreadDpiAwarenessContext());
    const bool switched = m_capturedContext && set;
    if (switched)
        m_savedContext = set(m_capturedContext);
    // Kept on the stack: a handler may destroy the manager and with it this bridge.
    const DPI_AWARENESS_CONTEXT saved = m_savedContext;
    m_savedContext = nullptr;
    // The manager pointer is copied to a local because the tick may free this bridge.
    EventTimerManager* manager = m_manager;
    DETAIL::callGuarded("event timer tick", [manager] { manager->tick(); });
    // The previous context is restored only if one was switched, using the copy held on the stack.
    if (switched)
        set(saved);
}

namespace DETAIL {

std::unique_ptr<AbstractEventTimerManagerOsBridge> makeEventTimerBridge(EventTimerManager& manager) {
    return std::make_unique<EventTimerManagerWinBridge>(manager);
}

std::int64_t systemTime100ns() {
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    // FILETIME splits the 100-ns count into two 32-bit halves; the high half is shifted and
    // combined with the low half.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

}  // namespace DETAIL

}  // namespace VM::UIA
