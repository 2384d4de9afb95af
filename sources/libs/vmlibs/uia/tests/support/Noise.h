#pragma once
// Bytes of noise, the same on every run: pictures that compress and decode at
// their worst, for the decoder tests and the decode-work benchmark.

#include <cstdint>

namespace TestNoise {

class Noise {
public:
    std::uint8_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint8_t>(m_state >> 24);
    }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15u;
};

}  // namespace TestNoise
