#pragma once
// The pixels a layered window hands to the system: premultiplied alpha in a
// bottom-up bitmap, made from a picture's straight-alpha top-down rows.

#include <cstdint>

namespace VM::UIA::DETAIL {

// Each colour channel times alpha / 255, truncated; alpha unchanged.
std::uint32_t premultiplied(std::uint32_t argb);

// Row y of the source goes to row height - 1 - y of the destination; both hold
// width * height pixels.
void writePremultipliedBottomUp(const std::uint32_t* source, std::int32_t width, std::int32_t height,
                                std::uint32_t* destination);

}  // namespace VM::UIA::DETAIL
