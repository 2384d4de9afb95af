#include "vm/uia/EventTimerManager.h"

#include "application/EventTimerBackend.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/EventTarget.h"

#include <algorithm>
#include <vector>

namespace VM::UIA {

namespace {

// The managers that live, oldest first; they, their timers and the timer
// procedure belong to the user-interface thread.
std::vector<EventTimerManager*>& liveManagers() {
    static std::vector<EventTimerManager*> managers;
    return managers;
}

// Keeps a timer's busy count right also when its handler throws.
class BusyScope {
public:
    explicit BusyScope(std::int32_t& busy) : m_busy(busy) { ++m_busy; }
    ~BusyScope() { --m_busy; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    std::int32_t& m_busy;
};

}  // namespace

EventTimerManager::EventTimerManager() : m_clock(DETAIL::systemTime100ns) {
    m_bridge = DETAIL::makeEventTimerBridge(*this);
    liveManagers().push_back(this);
}

EventTimerManager::EventTimerManager(std::unique_ptr<AbstractEventTimerManagerOsBridge> bridge, Clock clock)
    : m_bridge(std::move(bridge)), m_clock(std::move(clock)) {
    liveManagers().push_back(this);
}

EventTimerManager::~EventTimerManager() {
    if (m_first)
        m_bridge->stop();
    auto& live = liveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (EventTimer* timer = m_first; timer;) {
        EventTimer* next = timer->m_next;
        delete timer;
        timer = next;
    }
}

EventTimerManager* EventTimerManager::instance() {
    const auto& live = liveManagers();
    return live.empty() ? nullptr : live.back();
}

EventTimer* EventTimerManager::addTimer(EventTarget* target, std::int32_t intervalMs, std::int32_t priority) {
    EventTimerManager* manager = instance();
    return manager ? manager->add(target, intervalMs, priority) : nullptr;
}

EventTimerManager* EventTimerManager::ownerOf(const EventTimer* timer) {
    // Found by address alone: a handle whose manager is gone was freed with it.
    if (!timer)
        return nullptr;
    for (EventTimerManager* manager : liveManagers())
        for (const EventTimer* t = manager->m_first; t; t = t->m_next)
            if (t == timer)
                return manager;
    return nullptr;
}

void EventTimerManager::removeTimer(EventTimer* timer) {
    if (EventTimerManager* manager = ownerOf(timer))
        manager->remove(timer);
}

void EventTimerManager::removeTimerOfTarget(EventTarget* target, EventTimer* timer) {
    EventTimerManager* manager = ownerOf(timer);
    if (manager && timer->m_target == target)
        manager->remove(timer);
}

std::int32_t EventTimerManager::periodFor(std::int32_t intervalMs, std::int32_t tickMs) {
    if (intervalMs <= tickMs)
        return tickMs;
    const std::int32_t q = intervalMs / tickMs;
    std::int32_t period = q * tickMs;
    if ((tickMs >> 1) + q * tickMs < intervalMs)
        period += tickMs;
    return period;
}

EventTimer* EventTimerManager::add(EventTarget* target, std::int32_t intervalMs, std::int32_t priority) {
    auto* timer = new EventTimer(target, periodFor(intervalMs, m_tickMs), priority);
    const bool wasEmpty = m_first == nullptr;

    // Before the first timer of lower priority: higher priorities first, ties in creation order.
    EventTimer* before = m_first;
    while (before && before->m_priority >= priority)
        before = before->m_next;
    if (before) {
        timer->m_next = before;
        timer->m_prev = before->m_prev;
        if (before->m_prev)
            before->m_prev->m_next = timer;
        else
            m_first = timer;
        before->m_prev = timer;
    } else {
        timer->m_prev = m_last;
        if (m_last)
            m_last->m_next = timer;
        else
            m_first = timer;
        m_last = timer;
    }

    if (wasEmpty)
        m_bridge->start(m_tickMs);
    return timer;
}

void EventTimerManager::remove(EventTimer* timer) {
    if (timer->m_busy > 0) {
        // Its own step is running; tick frees it when the step ends.
        timer->m_removePending = true;
        return;
    }
    if (timer->m_prev)
        timer->m_prev->m_next = timer->m_next;
    else
        m_first = timer->m_next;
    if (timer->m_next)
        timer->m_next->m_prev = timer->m_prev;
    else
        m_last = timer->m_prev;
    delete timer;

    if (!m_first)
        m_bridge->stop();
}

void EventTimerManager::tick() {
    m_lastTick = m_clock();
    for (EventTimer* timer = m_first; timer;) {
        try {
            step(*timer, m_tickMs);
        } catch (...) {
            // The caller reports the exception; a timer removed by the throwing
            // handler must still go, or its gone target would get the next tick.
            if (timer->m_removePending && timer->m_busy == 0)
                remove(timer);
            throw;
        }
        // Read after the step: the step may have removed the following timer.
        EventTimer* next = timer->m_next;
        if (timer->m_removePending && timer->m_busy == 0)
            remove(timer);
        timer = next;
    }
}

void EventTimerManager::step(EventTimer& timer, std::int32_t tickMs) {
    BusyScope busy(timer.m_busy);
    timer.m_remainingMs -= tickMs;
    if (timer.m_remainingMs > 0)
        return;
    if (-2 * timer.m_remainingMs > tickMs) {
        // Out of step by more than half a tick: catch up without an event.
        const std::int32_t sum = timer.m_periodMs + timer.m_remainingMs;
        timer.m_remainingMs = sum != 0 ? sum : timer.m_periodMs;
        return;
    }
    timer.m_remainingMs = timer.m_periodMs;
    EventTimerData data{&timer, timer.m_periodMs};
    timer.m_target->sendEvent(EventCode::TimerTick, &data, static_cast<std::uint64_t>(tickMs));
}

void EventTimerManager::tickIfLate() {
    const std::int64_t elapsedMs = (m_clock() - m_lastTick) / 10000;
    if (elapsedMs > 2 * static_cast<std::int64_t>(m_tickMs))
        tick();
}

void EventTimerManager::setTick(std::int32_t ms) {
    if (!m_first && ms != 0)
        m_tickMs = ms;
}

}  // namespace VM::UIA
