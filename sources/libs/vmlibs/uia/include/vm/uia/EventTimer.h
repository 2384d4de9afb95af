#pragma once
// One periodic event timer: a node of the manager's list and the handle that
// EventTimerManager::addTimer returns.

#include <cstdint>

namespace VM::UIA {

class EventTarget;

class EventTimer {
public:
    EventTarget* target() const { return m_target; }
    std::int32_t periodMs() const { return m_periodMs; }
    std::int32_t remainingMs() const { return m_remainingMs; }
    std::int32_t priority() const { return m_priority; }

private:
    friend class EventTimerManager;

    EventTimer(EventTarget* target, std::int32_t periodMs, std::int32_t priority)
        : m_periodMs(periodMs), m_remainingMs(periodMs), m_priority(priority), m_target(target) {}

    EventTimer* m_prev = nullptr;
    EventTimer* m_next = nullptr;
    std::int32_t m_periodMs;
    std::int32_t m_remainingMs;
    std::int32_t m_priority;
    EventTarget* m_target;
    std::int32_t m_busy = 0;  // steps of this timer in progress
    bool m_removePending = false;
};

}  // namespace VM::UIA
