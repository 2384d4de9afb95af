#pragma once
// A clock whose sleeps return at once and only move its own time on.

#include "vm/vhl2/Clock.h"

#include <cstdint>
#include <vector>

namespace VM::VHL2::TEST {

class FakeClock final : public Clock {
public:
    uint64_t nowMs() override { return now; }
    void sleepMs(uint32_t ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }

    uint64_t now = 1000;
    std::vector<uint32_t> sleeps;
};

}  // namespace VM::VHL2::TEST
