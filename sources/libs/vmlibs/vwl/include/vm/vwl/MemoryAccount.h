#pragma once
// The bytes one holder keeps because of a skin, charged to the skin's meter
// before they are held and given back as parts go, the rest when the holder
// goes. Without a meter (the program's own resources) nothing is refused.

#include "vm/uia/InputMeter.h"

#include <cstdint>
#include <memory>

namespace VM::VWL {

class MemoryAccount {
public:
    explicit MemoryAccount(std::shared_ptr<UIA::InputMeter> meter = nullptr) : m_meter(std::move(meter)) {}
    MemoryAccount(const MemoryAccount&) = delete;
    MemoryAccount& operator=(const MemoryAccount&) = delete;
    MemoryAccount(MemoryAccount&& other) noexcept { *this = std::move(other); }
    MemoryAccount& operator=(MemoryAccount&& other) noexcept {
        if (this != &other) {
            release(m_held);
            m_meter = std::move(other.m_meter);
            m_held = other.m_held;
            other.m_held = 0;
        }
        return *this;
    }
    ~MemoryAccount() { release(m_held); }

    // False, and nothing counted, when the meter refuses the bytes.
    bool charge(std::uint64_t bytes) {
        if (m_meter && !m_meter->chargeMemory(bytes))
            return false;
        m_held += bytes;
        return true;
    }
    // Gives back bytes this account charged.
    void release(std::uint64_t bytes) {
        if (bytes > m_held)
            bytes = m_held;
        if (m_meter)
            m_meter->releaseMemory(bytes);
        m_held -= bytes;
    }

    std::uint64_t held() const { return m_held; }
    const std::shared_ptr<UIA::InputMeter>& meter() const { return m_meter; }

private:
    std::shared_ptr<UIA::InputMeter> m_meter;
    std::uint64_t m_held = 0;
};

}  // namespace VM::VWL
