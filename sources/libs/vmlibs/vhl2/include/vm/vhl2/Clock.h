#pragma once
// Time as the DFU operations see it: a millisecond clock and a sleep. The system's by
// default; tests put in one whose sleeps only move its own clock on.

#include <cstdint>

namespace VM::VHL2 {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t nowMs() = 0;
    virtual void sleepMs(uint32_t ms) = 0;

    // Between these two, sleeps keep to the millisecond: a platform whose sleeps round up
    // to a coarse tick by default is asked for a fine one. Calls nest.
    virtual void beginFineSleeps() {}
    virtual void endFineSleeps() {}

    // Fine sleeps for the lifetime of the object: a download's many short polls.
    class FineSleeps {
    public:
        explicit FineSleeps(Clock& clock) : m_clock(clock) { m_clock.beginFineSleeps(); }
        ~FineSleeps() { m_clock.endFineSleeps(); }
        FineSleeps(const FineSleeps&) = delete;
        FineSleeps& operator=(const FineSleeps&) = delete;

    private:
        Clock& m_clock;
    };
};

// The platform's monotonic clock and its own sleep of the calling thread.
Clock& systemClock();

}  // namespace VM::VHL2
