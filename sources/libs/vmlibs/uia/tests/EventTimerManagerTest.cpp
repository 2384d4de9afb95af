/*
 * Tests EventTimerManager with a bridge that records start and stop calls instead of running an OS
 * timer, and with a clock the test moves by hand in 100-ns units. Timers are added through the
 * static addTimer, which uses the current manager instance, and are kept in priority order. tick()
 * sends TimerTick to each listed target, with an EventTimerData record and the tick length as
 * context. The bridge is started when the first timer appears and stopped when the last one goes,
 * and the tick length can change only while no timers exist.
 */
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/EventTarget.h"
#include "vm/uia/EventTimerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using VM::UIA::EventTimer;
using VM::UIA::EventTimerManager;

// Strict like the Win32 bridge is not: a second start while running, or a stop
// while stopped, is recorded as a fault of the manager.
class FakeBridge : public VM::UIA::AbstractEventTimerManagerOsBridge {
public:
    // Appends each call to the shared list; m_running turns a repeated start or stop into a
    // "fault:" entry.
    explicit FakeBridge(std::vector<std::string>& calls) : m_calls(calls) {}
    void start(std::int32_t periodMs) override {
        m_calls.push_back((m_running ? "fault:start(" : "start(") + std::to_string(periodMs) + ")");
        m_running = true;
    }
    void stop() override {
        m_calls.push_back(m_running ? "stop" : "fault:stop");
        m_running = false;
    }

private:
    std::vector<std::string>& m_calls;
    bool m_running = false;
};

struct Fixture {
    std::vector<std::string> bridgeCalls;
    // Starts at 1000 ms (1000 × 10000 units of 100 ns).
    std::int64_t now = 1000 * 10000;  // 100-ns units
    // Declared after bridgeCalls and now, so both exist when the manager is built. The clock
    // lambda reads now on every call.
    EventTimerManager manager{std::make_unique<FakeBridge>(bridgeCalls), [this] { return now; }};

    // 1 ms is 10000 units of 100 ns.
    void advanceMs(std::int64_t ms) { now += ms * 10000; }
};

struct Tick {
    std::string target;
    EventTimer* timer;
    std::int32_t periodMs;
    std::uint64_t context;
};

class TickTarget : public VM::UIA::EventTarget {
public:
    TickTarget(std::string name, std::vector<Tick>& ticks) : m_name(std::move(name)), m_ticks(ticks) {}
    // Records the name, timer, period and context of each tick before onTick runs, so a handler
    // that removes or throws still leaves its tick logged.
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override {
        EXPECT_EQ(VM::UIA::EventCode::TimerTick, code);
        const auto* record = static_cast<VM::UIA::EventTimerData*>(data);
        m_ticks.push_back({m_name, record->timer, record->periodMs, context});
        if (onTick)
            onTick(record->timer);
        return true;
    }
    std::function<void(EventTimer*)> onTick;

private:
    std::string m_name;
    std::vector<Tick>& m_ticks;
};

// Walks the manager's list with first/next and gives each listed timer its name; timers not in
// names are skipped.
std::vector<std::string> order(const EventTimerManager& manager,
                               const std::vector<std::pair<EventTimer*, std::string>>& names) {
    std::vector<std::string> result;
    for (EventTimer* t = manager.first(); t; t = EventTimerManager::next(t))
        for (const auto& n : names)
            if (n.first == t)
                result.push_back(n.second);
    return result;
}

// The period is the interval rounded to the nearest multiple of the tick, never below one tick.
// With a tick of 40: 60 is 1.5 ticks and rounds down to 40, 61 gives 80, 100 is 2.5 ticks and
// gives 80, 101 gives 120, 1019 gives 1000 and 1021 gives 1040. Intervals of 0 or less give 40.
TEST(EventTimerManager, PeriodIsTheNearestMultipleOfTheTickAnExactHalfRoundingDown) {
    const struct {
        std::int32_t interval, tick, period;
    } cases[] = {
        {-5, 40, 40},     {0, 40, 40},  {1, 40, 40},   {40, 40, 40},   {41, 40, 40},     {60, 40, 40},
        {61, 40, 80},     {80, 40, 80}, {100, 40, 80}, {101, 40, 120}, {1000, 40, 1000}, {1019, 40, 1000},
        {1021, 40, 1040}, {30, 20, 20}, {31, 20, 40},  {25, 20, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.period, EventTimerManager::periodFor(c.interval, c.tick)) << c.interval << " / " << c.tick;

    Fixture f;
    std::vector<Tick> ticks;
    TickTarget target("t", ticks);
    // Uses the default tick of 40, so 101 becomes 120, and the first countdown is the whole
    // period.
    EventTimer* timer = EventTimerManager::addTimer(&target, 101, 0);
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(120, timer->periodMs());
    EXPECT_EQ(120, timer->remainingMs());
}

TEST(EventTimerManager, HigherPrioritiesFirstAndTiesInInsertionOrder) {
    Fixture f;
    std::vector<Tick> ticks;
    TickTarget target("t", ticks);
    EventTimer* a = EventTimerManager::addTimer(&target, 0, -10);
    EventTimer* b = EventTimerManager::addTimer(&target, 0, 5);
    EventTimer* c = EventTimerManager::addTimer(&target, 0, -10);
    EventTimer* d = EventTimerManager::addTimer(&target, 0, 5);
    EventTimer* e = EventTimerManager::addTimer(&target, 0, -20);
    const std::vector<std::pair<EventTimer*, std::string>> names = {{a, "A"}, {b, "B"}, {c, "C"}, {d, "D"}, {e, "E"}};
    // Priority 5 comes before -10, which comes before -20, and equal priorities keep the order
    // they were added in: B, D, A, C, E.
    EXPECT_EQ((std::vector<std::string>{"B", "D", "A", "C", "E"}), order(f.manager, names));

    // The events follow the list order.
    ticks.clear();
    // Every timer has a period of one tick, so all five fire in this single tick.
    f.manager.tick();
    std::vector<EventTimer*> fired;
    for (const Tick& t : ticks)
        fired.push_back(t.timer);
    EXPECT_EQ((std::vector<EventTimer*>{b, d, a, c, e}), fired);
}

TEST(EventTimerManager, TheOsTimerRunsWhileTimersExistAndTheTickChangesOnlyWhenIdle) {
    Fixture f;
    std::vector<Tick> ticks;
    TickTarget target("t", ticks);

    // A tick of 0 falls back to 40, and 20 is taken because no timers exist yet.
    f.manager.setTick(0);
    EXPECT_EQ(40, f.manager.tickMs());
    f.manager.setTick(20);
    EXPECT_EQ(20, f.manager.tickMs());
    f.manager.setTick(40);

    EventTimer* a = EventTimerManager::addTimer(&target, 0, 0);
    EventTimer* b = EventTimerManager::addTimer(&target, 500, 0);
    f.manager.setTick(20);
    // With timers present, setTick(20) is ignored, and new timers keep the 40 ms period.
    EXPECT_EQ(40, f.manager.tickMs());
    EXPECT_EQ(40, a->periodMs());
    EventTimerManager::removeTimer(a);
    // Another target's handle is not removed through removeTimerOfTarget.
    TickTarget other("o", ticks);
    EventTimerManager::removeTimerOfTarget(&other, b);
    EventTimerManager::removeTimerOfTarget(&other, nullptr);
    // Both calls for the other target left b listed; a null handle is ignored.
    EXPECT_EQ(b, f.manager.first());
    EventTimerManager::removeTimerOfTarget(&target, b);
    EXPECT_EQ(nullptr, f.manager.first());
    // One start when a was added and one stop when b, the last timer, went; adding b did not start
    // the bridge again.
    EXPECT_EQ((std::vector<std::string>{"start(40)", "stop"}), f.bridgeCalls);

    f.manager.setTick(20);
    // Now idle, the new tick length takes, and the next timer starts the bridge with 20.
    EXPECT_EQ(20, f.manager.tickMs());
    EventTimerManager::addTimer(&target, 30, 0);
    EXPECT_EQ((std::vector<std::string>{"start(40)", "stop", "start(20)"}), f.bridgeCalls);
}

TEST(EventTimerManager, ATimerFiresOnceEachPeriodWithItsRecordAndTheTickAsContext) {
    Fixture f;
    std::vector<Tick> ticks;
    TickTarget fast("fast", ticks);
    TickTarget slow("slow", ticks);
    EventTimer* fastTimer = EventTimerManager::addTimer(&fast, 0, 0);
    EventTimer* slowTimer = EventTimerManager::addTimer(&slow, 120, 0);

    // The fast timer (period 40) fires on all 6 ticks. The slow one (120 = 3 ticks) fires on ticks
    // 3 and 6, so 2 times.
    for (int i = 0; i < 6; ++i)
        f.manager.tick();
    int fastCount = 0, slowCount = 0;
    for (const Tick& t : ticks) {
        // The context of every tick is the tick length, 40.
        EXPECT_EQ(40u, t.context);
        if (t.target == "fast") {
            ++fastCount;
            EXPECT_EQ(fastTimer, t.timer);
            EXPECT_EQ(40, t.periodMs);
        } else {
            ++slowCount;
            EXPECT_EQ(slowTimer, t.timer);
            EXPECT_EQ(120, t.periodMs);
        }
    }
    EXPECT_EQ(6, fastCount);
    EXPECT_EQ(2, slowCount);
}

TEST(EventTimerManager, RemovalsInsideATickAreSafe) {
    struct Case {
        const char* name;
        // Which timer the handler of "A" removes: 0 itself, 1 the following, -1 the previous.
        int removes;
        std::vector<std::string> firedFirstTick;
        std::vector<std::string> leftAfter;
    };
    // The priorities 1, 0 and -1 list the timers as P, A, N. Removing A itself still lets N fire;
    // removing N before its turn keeps it from firing; removing P, which has already fired,
    // changes only what is left.
    const Case cases[] = {
        {"itself", 0, {"P", "A", "N"}, {"P", "N"}},
        {"the following timer", 1, {"P", "A"}, {"P", "A"}},
        {"the previous timer", -1, {"P", "A", "N"}, {"A", "N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::vector<Tick> ticks;
        TickTarget p("P", ticks), a("A", ticks), n("N", ticks);
        EventTimer* tp = EventTimerManager::addTimer(&p, 0, 1);
        EventTimer* ta = EventTimerManager::addTimer(&a, 0, 0);
        EventTimer* tn = EventTimerManager::addTimer(&n, 0, -1);
        EventTimer* victim = c.removes == 0 ? ta : c.removes > 0 ? tn : tp;
        bool done = false;
        // done limits the removal to the first call, so the removal happens only once.
        a.onTick = [&](EventTimer* self) {
            if (done)
                return;
            done = true;
            EventTimerManager::removeTimer(victim);
            if (victim == self) {  // still listed while its own step runs
                EXPECT_EQ(ta, EventTimerManager::next(tp));
            }
        };
        f.manager.tick();
        std::vector<std::string> fired;
        for (const Tick& t : ticks)
            fired.push_back(t.target);
        EXPECT_EQ(c.firedFirstTick, fired);
        EXPECT_EQ(c.leftAfter, order(f.manager, {{tp, "P"}, {ta, "A"}, {tn, "N"}}));
    }
}

TEST(EventTimerManager, TheLastTimerRemovingItselfStopsTheOsTimerInTheSameTick) {
    Fixture f;
    std::vector<Tick> ticks;
    TickTarget target("t", ticks);
    // The only timer removes itself from its own tick.
    target.onTick = [](EventTimer* self) { EventTimerManager::removeTimer(self); };
    EventTimerManager::addTimer(&target, 0, 0);
    f.manager.tick();
    EXPECT_EQ(nullptr, f.manager.first());
    // The bridge is stopped within that tick, and the second tick finds nothing to fire.
    EXPECT_EQ((std::vector<std::string>{"start(40)", "stop"}), f.bridgeCalls);
    f.manager.tick();
    EXPECT_EQ(1u, ticks.size());
}

TEST(EventTimerManager, TickIfLateTicksOnlyWhenMoreThanTwoTicksAreOverdue) {
    Fixture f;
    std::vector<Tick> ticks;
    TickTarget target("t", ticks);
    EventTimerManager::addTimer(&target, 0, 0);

    // Never ticked: the last tick is at 0, so the first call ticks.
    f.manager.tickIfLate();
    EXPECT_EQ(1u, ticks.size());
    // With a 40 ms tick, tickIfLate fires only when more than 80 ms have passed since the last
    // tick: 70 and 80 do not fire, 81 does, and 200 measured from that tick does. A gap of 0 does
    // not fire.
    const struct {
        std::int64_t afterMs;
        bool ticks;
    } cases[] = {
        {70, false}, {80, false}, {81, true}, {200, true}, {0, false},
    };
    for (const auto& c : cases) {
        const std::size_t before = ticks.size();
        f.advanceMs(c.afterMs);
        f.manager.tickIfLate();
        EXPECT_EQ(c.ticks ? before + 1 : before, ticks.size()) << c.afterMs;
        // The clock is wound back after a case that did not tick, so every case measures from the
        // last real tick.
        if (!c.ticks)
            f.advanceMs(-c.afterMs);
    }
}

TEST(EventTimerManager, AThrowingHandlerLeavesTheTimerUsable) {
    Fixture f;
    std::vector<Tick> ticks;
    TickTarget thrower("x", ticks);
    TickTarget quitter("q", ticks);
    bool removeSelf = false;
    thrower.onTick = [&](EventTimer*) { throw std::runtime_error("handler"); };
    quitter.onTick = [&](EventTimer* self) {
        if (removeSelf)
            EventTimerManager::removeTimer(self);
        throw std::runtime_error("quitting");
    };
    EventTimer* x = EventTimerManager::addTimer(&thrower, 0, 1);
    // The handler's exception passes out of tick().
    EXPECT_THROW(f.manager.tick(), std::runtime_error);
    // Busy went back to 0: removing it now frees it at once.
    EventTimerManager::removeTimer(x);
    EXPECT_EQ(nullptr, f.manager.first());

    EventTimerManager::addTimer(&quitter, 0, 0);
    removeSelf = true;
    // quitter removes itself before throwing, and the removal still takes effect even though
    // tick() ends with the exception.
    EXPECT_THROW(f.manager.tick(), std::runtime_error);
    EXPECT_EQ(nullptr, f.manager.first());
    // Each timer started and stopped the bridge once.
    EXPECT_EQ((std::vector<std::string>{"start(40)", "stop", "start(40)", "stop"}), f.bridgeCalls);
}

TEST(EventTimerManager, DestroyingTheManagerStopsTheOsTimerAndForgetsTheInstance) {
    std::vector<std::string> calls;
    std::vector<Tick> ticks;
    TickTarget target("t", ticks);
    {
        EventTimerManager manager(std::make_unique<FakeBridge>(calls), [] { return std::int64_t{0}; });
        // A new manager makes itself the instance that addTimer uses.
        EXPECT_EQ(&manager, EventTimerManager::instance());
        EventTimerManager::addTimer(&target, 0, 0);
        EventTimerManager::addTimer(&target, 0, 0);
    }
    EXPECT_EQ(nullptr, EventTimerManager::instance());
    // Two timers are left at destruction, yet the bridge is stopped only once.
    EXPECT_EQ((std::vector<std::string>{"start(40)", "stop"}), calls);
    // With no manager left, addTimer returns nullptr.
    EXPECT_EQ(nullptr, EventTimerManager::addTimer(&target, 0, 0));
}

// Two managers live at once: a removal acts on the timer's own manager, never on
// the newest one, and a handle whose manager is gone is ignored.
TEST(EventTimerManager, RemovalActsOnTheTimersOwnManagerAndIgnoresHandlesOfAGoneOne) {
    std::vector<std::string> olderCalls, newerCalls;
    std::vector<Tick> ticks;
    TickTarget a("a", ticks), b("b", ticks);
    const auto clock = [] { return std::int64_t{0}; };
    EventTimerManager older(std::make_unique<FakeBridge>(olderCalls), clock);
    EventTimer* const olderTimer = EventTimerManager::addTimer(&a, 0, 0);
    EventTimer* goneTimer = nullptr;
    {
        EventTimerManager newer(std::make_unique<FakeBridge>(newerCalls), clock);
        // The newer manager becomes the instance while both exist.
        EXPECT_EQ(&newer, EventTimerManager::instance());
        EventTimer* const newerTimer = EventTimerManager::addTimer(&b, 0, 0);
        goneTimer = newerTimer;

        // removeTimerOfTarget checks the owning target, so b cannot remove a's timer.
        EventTimerManager::removeTimerOfTarget(&b, olderTimer);  // not b's timer
        EXPECT_EQ(olderTimer, older.first());
        EventTimerManager::removeTimerOfTarget(&a, olderTimer);
        EXPECT_EQ(nullptr, older.first());
        EXPECT_EQ(newerTimer, newer.first());
        EXPECT_EQ(nullptr, EventTimerManager::next(newerTimer));
        // The older manager stopped its own bridge, while the newer one's timer and bridge were
        // left running.
        EXPECT_EQ((std::vector<std::string>{"start(40)", "stop"}), olderCalls);
        EXPECT_EQ((std::vector<std::string>{"start(40)"}), newerCalls);
    }
    // Once the newer manager is destroyed, the older one is the instance again.
    EXPECT_EQ(&older, EventTimerManager::instance());
    EventTimerManager::removeTimerOfTarget(&b, goneTimer);
    EventTimerManager::removeTimer(goneTimer);
    EXPECT_EQ((std::vector<std::string>{"start(40)", "stop"}), olderCalls);
    // The calls on the gone handle changed neither list; the newer manager's stop came from its
    // destructor.
    EXPECT_EQ((std::vector<std::string>{"start(40)", "stop"}), newerCalls);
}

}  // namespace
