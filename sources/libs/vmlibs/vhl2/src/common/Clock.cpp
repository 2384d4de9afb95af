/*
 * Supplies one shared Clock, built on first use, that reads the monotonic steady clock in whole
 * milliseconds and blocks the calling thread to sleep.
 */
#include "vm/vhl2/Clock.h"

#include <chrono>
#include <thread>

namespace VM::VHL2 {

namespace {

class SystemClock final : public Clock {
public:
    uint64_t nowMs() override
    {
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    }
    void sleepMs(uint32_t ms) override
    {
        // A zero wait returns at once.
        if (ms != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

}  // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}

}  // namespace VM::VHL2
