#pragma once
// One meter for everything a skin folder costs: the memory held because of it
// and the work done on it, each against one total (InputBudget). A cost is
// charged before it is paid, so limits per item cannot multiply past the total
// whatever the files compose: a refused charge means the work is not done and
// the built-in resource is used instead. Behind the counts, the same on every
// machine, a clock bounds the time spent inside the skin's work.

#include "vm/uia/InputBudget.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace VM::UIA {

class InputMeter {
public:
    // A steady clock in nanoseconds; tests and fuzz targets put in their own.
    using tClock = std::function<std::uint64_t()>;
    // std::chrono::steady_clock: QueryPerformanceCounter under MinGW.
    static std::uint64_t steadyNanoseconds() {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    // A clock that never moves: for runs that must repeat whatever the machine.
    static std::uint64_t stoppedNanoseconds() { return 0; }

    InputMeter(std::uint64_t memoryBytes, std::uint64_t workUnits,
               std::uint64_t workNanoseconds = InputBudget::kSkinWorkNanoseconds, tClock clock = &steadyNanoseconds)
        : m_memoryTotal(memoryBytes), m_workTotal(workUnits), m_timeTotal(workNanoseconds), m_clock(std::move(clock)) {}
    InputMeter(const InputMeter&) = delete;
    InputMeter& operator=(const InputMeter&) = delete;

    // Counts bytes about to be held; false, and nothing counted, when they would
    // take what is held past the total.
    bool chargeMemory(std::uint64_t bytes) {
        std::uint64_t held = m_memoryHeld.load(std::memory_order_relaxed);
        do {
            if (held > m_memoryTotal || bytes > m_memoryTotal - held)
                return false;
        } while (!m_memoryHeld.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
        return true;
    }
    // Counts bytes a library took inside one of its calls, never refusing them:
    // a library that meets a failed allocation mid-call may not survive it. The
    // call's inputs, charged before it began, bound them; what is held may so
    // pass the total, and then every later charge is refused.
    void countMemory(std::uint64_t bytes) { m_memoryHeld.fetch_add(bytes, std::memory_order_relaxed); }
    // Gives back bytes an earlier charge or count counted.
    void releaseMemory(std::uint64_t bytes) { m_memoryHeld.fetch_sub(bytes, std::memory_order_relaxed); }

    // Counts work about to be done. Once a charge has been refused every later
    // one is too: the rest of the skin is not worth starting. Inside a WorkTime
    // the clock is read as well, and once the time spent passes its total the
    // charge is refused as though the units were spent: a weight that no file
    // measured foresaw still stops at the next charge.
    bool chargeWork(std::uint64_t units) {
        if (m_depth.load(std::memory_order_relaxed) > 0 && !workSpent() && timeSpent() > m_timeTotal)
            m_workSpent.store(true, std::memory_order_relaxed);
        std::uint64_t done = m_workDone.load(std::memory_order_relaxed);
        do {
            if (m_workSpent.load(std::memory_order_relaxed) || units > m_workTotal - done) {
                m_workSpent.store(true, std::memory_order_relaxed);
                return false;
            }
        } while (!m_workDone.compare_exchange_weak(done, done + units, std::memory_order_relaxed));
        return true;
    }
    bool workSpent() const { return m_workSpent.load(std::memory_order_relaxed); }

    std::uint64_t memoryHeld() const { return m_memoryHeld.load(std::memory_order_relaxed); }
    std::uint64_t workDone() const { return m_workDone.load(std::memory_order_relaxed); }
    std::uint64_t memoryTotal() const { return m_memoryTotal; }
    std::uint64_t workTotal() const { return m_workTotal; }
    std::uint64_t timeTotal() const { return m_timeTotal; }
    // Nanoseconds spent inside WorkTime scopes so far, the open one included.
    std::uint64_t timeSpent() const {
        const std::uint64_t closed = m_timeClosed.load(std::memory_order_relaxed);
        if (m_depth.load(std::memory_order_relaxed) == 0)
            return closed;
        return saturatingAdd(closed, since(m_openedAt.load(std::memory_order_relaxed)));
    }

    // The time between its making and its end is the skin's: opened where a
    // kind of skin work starts (a name looked up, a sheet parsed, a picture
    // decoded or scaled, a font opened or sized, a glyph loaded and rendered),
    // so that the clock runs only then. Scopes nest, their time counted once; meant for one
    // thread at a time, as the toolkit's. Without a meter it does nothing.
    class WorkTime {
    public:
        explicit WorkTime(InputMeter* meter) : m_meter(meter) {
            if (m_meter && m_meter->m_depth.fetch_add(1, std::memory_order_relaxed) == 0)
                m_meter->m_openedAt.store(m_meter->m_clock(), std::memory_order_relaxed);
        }
        ~WorkTime() {
            if (!m_meter)
                return;
            if (m_meter->m_depth.load(std::memory_order_relaxed) == 1)
                m_meter->closeTime();
            m_meter->m_depth.fetch_sub(1, std::memory_order_relaxed);
        }
        WorkTime(const WorkTime&) = delete;
        WorkTime& operator=(const WorkTime&) = delete;

    private:
        InputMeter* const m_meter;
    };

private:
    // The outermost scope ends: its time is kept, and past the total the work is spent.
    void closeTime() {
        const std::uint64_t spent = timeSpent();
        m_timeClosed.store(spent, std::memory_order_relaxed);
        if (spent > m_timeTotal)
            m_workSpent.store(true, std::memory_order_relaxed);
    }
    static std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
        return b > UINT64_MAX - a ? UINT64_MAX : a + b;
    }
    // A clock put back reads as no time passed.
    std::uint64_t since(std::uint64_t start) const {
        const std::uint64_t now = m_clock();
        return now > start ? now - start : 0;
    }

    const std::uint64_t m_memoryTotal;
    const std::uint64_t m_workTotal;
    const std::uint64_t m_timeTotal;
    const tClock m_clock;
    std::atomic<std::uint64_t> m_memoryHeld{0};
    std::atomic<std::uint64_t> m_workDone{0};
    std::atomic<bool> m_workSpent{false};
    // Open WorkTime scopes, when the outermost opened, and the time of those closed.
    std::atomic<int> m_depth{0};
    std::atomic<std::uint64_t> m_openedAt{0};
    std::atomic<std::uint64_t> m_timeClosed{0};
};

// Bytes held for as long as this lives; empty when the charge was refused.
// Keeps the meter alive, so a held object may outlive the toolkit that made it.
class MemoryCharge {
public:
    MemoryCharge() = default;
    MemoryCharge(std::shared_ptr<InputMeter> meter, std::uint64_t bytes) {
        if (!meter || meter->chargeMemory(bytes)) {
            m_meter = std::move(meter);
            m_bytes = m_meter ? bytes : 0;
            m_held = true;
        }
    }
    MemoryCharge(MemoryCharge&& other) noexcept { *this = std::move(other); }
    MemoryCharge& operator=(MemoryCharge&& other) noexcept {
        if (this != &other) {
            release();
            m_meter = std::move(other.m_meter);
            m_bytes = other.m_bytes;
            m_held = other.m_held;
            other.m_bytes = 0;
            other.m_held = false;
        }
        return *this;
    }
    ~MemoryCharge() { release(); }

    // True when the bytes were granted (always without a meter).
    explicit operator bool() const { return m_held; }
    std::uint64_t bytes() const { return m_bytes; }

private:
    void release() {
        if (m_meter && m_bytes)
            m_meter->releaseMemory(m_bytes);
        m_meter.reset();
        m_bytes = 0;
        m_held = false;
    }

    std::shared_ptr<InputMeter> m_meter;
    std::uint64_t m_bytes = 0;
    bool m_held = false;
};

}  // namespace VM::UIA
