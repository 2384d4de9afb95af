#pragma once
// OVER on one row with SSE2, bit for bit the result of DETAIL::overPixel.

#include <cstdint>

namespace VM::UIA::ImageKernels::DETAIL {

void compositeOverRowSse2(const std::uint8_t* source, std::uint8_t* destination, int width);

}  // namespace VM::UIA::ImageKernels::DETAIL
