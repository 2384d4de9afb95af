#pragma once
// A clock whose sleeps cost no real time: they move its own time on, are recorded, and
// let other threads run. Shared by the host under test, the simulated controller and the
// update worker.

#include "vm/vhl2/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace VM::VHL2::SIM {

class FakeClock final : public Clock {
public:
    uint64_t nowMs() override { return m_now.load(); }
    // A sleep of 0 is no sleep, as on the system clock: nothing to record.
    void sleepMs(uint32_t ms) override {
        if (ms == 0) {
            std::this_thread::yield();
            return;
        }
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sleeps.push_back(ms);
        }
        m_now += ms;
        std::this_thread::yield();
    }

    // Every sleep asked for, in order.
    std::vector<uint32_t> sleeps() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_sleeps;
    }
    void clearSleeps() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_sleeps.clear();
    }

private:
    std::atomic<uint64_t> m_now{1000};
    mutable std::mutex m_lock;
    std::vector<uint32_t> m_sleeps;
};

}  // namespace VM::VHL2::SIM
