#pragma once
// One 8-bit channel of an ARGB pixel: shift 0 blue, 8 green, 16 red, 24 alpha.

#include <cstdint>

namespace VM::UIA::DETAIL {

inline unsigned channelOf(std::uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

}  // namespace VM::UIA::DETAIL
