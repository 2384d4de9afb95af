#pragma once
// The OVER composition of one BGRA pixel, exactly as the image kernels define it:
// the reference every faster path must reproduce bit for bit.

#include <cstdint>

namespace VM::UIA::ImageKernels::DETAIL {

inline std::uint8_t overChannel(unsigned sc, unsigned sa, unsigned dc, unsigned da) {
    // Every product stays below 2^24, so the float terms are exact before the divisions.
    const float kept = static_cast<float>(dc * (255 - sa) * da) / 255.0f;
    const float value = (static_cast<float>(sc * sa) + kept) / 255.0f;
    // Adding and removing 1.5 * 2^23 rounds to nearest, ties to even, like
    // nearbyint in the default rounding mode but without a library call.
    constexpr float kRound = 12582912.0f;
    return static_cast<std::uint8_t>((value + kRound) - kRound);
}

inline std::uint8_t overAlpha(unsigned sa, unsigned da) {
    const unsigned x = (255 - sa) * da;
    return static_cast<std::uint8_t>(sa + ((x + ((x + 128) >> 8) + 128) >> 8));
}

inline void overPixel(const std::uint8_t* s, std::uint8_t* d) {
    const unsigned sa = s[3];
    const unsigned da = d[3];
    d[0] = overChannel(s[0], sa, d[0], da);
    d[1] = overChannel(s[1], sa, d[1], da);
    d[2] = overChannel(s[2], sa, d[2], da);
    d[3] = overAlpha(sa, da);
}

}  // namespace VM::UIA::ImageKernels::DETAIL
