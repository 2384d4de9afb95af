#pragma once
// Periodic timer events (event 2) for event targets, all driven by one master
// tick (40 ms unless changed) from one operating-system timer. One manager per
// process, a member of the application; everything runs on the user-interface thread.

#include "vm/uia/AbstractEventTimerManagerOsBridge.h"
#include "vm/uia/EventTimer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace VM::UIA {

class EventTarget;

class EventTimerManager {
public:
    static constexpr std::int32_t DefaultTickMs = 40;

    // The system time in 100-ns units.
    using Clock = std::function<std::int64_t()>;

    // The Win32 bridge and the system clock.
    EventTimerManager();
    // For tests: any bridge and clock.
    EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge, Clock clock);
    ~EventTimerManager();

    EventTimerManager(const EventTimerManager&) = delete;
    EventTimerManager& operator=(const EventTimerManager&) = delete;

    // The most recently constructed manager that still lives, or null.
    static EventTimerManager* instance();

    // On the current instance; null when there is none. The period is the multiple
    // of the tick nearest to the interval (an exact half rounds down), at least one tick.
    static EventTimer* addTimer(EventTarget* target, std::int32_t intervalMs, std::int32_t priority);
    // Frees the timer in its own manager, or marks it for the end of its step
    // when it is firing. A handle no live manager holds is ignored unread.
    static void removeTimer(EventTimer* timer);
    // removeTimer only when the handle is not null and belongs to the target.
    static void removeTimerOfTarget(EventTarget* target, EventTimer* timer);

    static std::int32_t periodFor(std::int32_t intervalMs, std::int32_t tickMs);

    void tick();
    // One tick when more than two ticks are overdue (posted messages flood the queue).
    void tickIfLate();
    // Only while no timer exists and ms is not 0.
    void setTick(std::int32_t ms);
    std::int32_t tickMs() const { return m_tickMs; }

    // The timers in list order (priority, then insertion).
    EventTimer* first() const { return m_first; }
    static EventTimer* next(const EventTimer* timer) { return timer->m_next; }

private:
    // The live manager whose list holds the timer, or null.
    static EventTimerManager* ownerOf(const EventTimer* timer);
    EventTimer* add(EventTarget* target, std::int32_t intervalMs, std::int32_t priority);
    void remove(EventTimer* timer);
    void step(EventTimer& timer, std::int32_t tickMs);

    std::unique_ptr<AbstractEventTimerManagerOsBridge> m_bridge;
    Clock m_clock;
    std::int32_t m_tickMs = DefaultTickMs;
    std::int64_t m_lastTick = 0;
    EventTimer* m_first = nullptr;
    EventTimer* m_last = nullptr;
};

}  // namespace VM::UIA
