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
};

// The steady clock and a real sleep of the calling thread.
Clock& systemClock();

}  // namespace VM::VHL2
