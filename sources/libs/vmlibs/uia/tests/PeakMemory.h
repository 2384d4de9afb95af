#pragma once
// How much one call raises the process's memory: the budget of outside input
// is a bound on the whole process, so the tests measure the process, not one
// library's allocations.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace PeakMemory {

// Memory in use now: resident (the working set) or committed, whichever is higher.
inline std::uint64_t inUse() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return std::max<std::uint64_t>(counters.WorkingSetSize, counters.PagefileUsage);
}

// The highest rise above the memory in use at its start, sampled every
// millisecond while it lives. The process's own peak counters cannot serve:
// they cannot be reset, and an earlier test's peak hides a later rise. A block
// that lives less than a millisecond may pass unseen, but the blocks these
// tests look for are hundreds of megabytes, written before they are freed.
class Scope {
public:
    Scope() : m_before(inUse()), m_highest(m_before) {
        m_sampler = std::thread([this] {
            while (!m_stop.load()) {
                sample();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~Scope() { stop(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Stops the sampling; the rise seen.
    std::uint64_t added() {
        stop();
        return m_highest.load() - m_before;
    }

private:
    void sample() {
        const std::uint64_t now = inUse();
        std::uint64_t highest = m_highest.load();
        while (now > highest && !m_highest.compare_exchange_weak(highest, now)) {}
    }
    void stop() {
        if (m_sampler.joinable()) {
            m_stop.store(true);
            m_sampler.join();
            sample();
        }
    }

    const std::uint64_t m_before;
    std::atomic<std::uint64_t> m_highest;
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};

}  // namespace PeakMemory
