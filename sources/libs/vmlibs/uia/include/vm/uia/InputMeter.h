#pragma once
// One meter for everything a skin folder costs: the memory held because of it
// and the work done on it, each against one total (InputBudget). A cost is
// charged before it is paid, so limits per item cannot multiply past the total
// whatever the files compose: a refused charge means the work is not done and
// the built-in resource is used instead.

#include <atomic>
#include <cstdint>
#include <memory>

namespace VM::UIA {

class InputMeter {
public:
    InputMeter(std::uint64_t memoryBytes, std::uint64_t workUnits)
        : m_memoryTotal(memoryBytes), m_workTotal(workUnits) {}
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
    // one is too: the rest of the skin is not worth starting.
    bool chargeWork(std::uint64_t units) {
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

private:
    const std::uint64_t m_memoryTotal;
    const std::uint64_t m_workTotal;
    std::atomic<std::uint64_t> m_memoryHeld{0};
    std::atomic<std::uint64_t> m_workDone{0};
    std::atomic<bool> m_workSpent{false};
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
