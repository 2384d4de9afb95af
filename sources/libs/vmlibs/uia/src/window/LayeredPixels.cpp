/*
 * Converts straight-alpha ARGB pixels to premultiplied form and copies a top-down picture into a
 * bottom-up buffer, row by row.
 */
#include "window/LayeredPixels.h"

#include <cstddef>

namespace VM::UIA::DETAIL {

std::uint32_t premultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    std::uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((argb >> shift) & 0xFF) * a / 255) << shift;
    return out;
}

void writePremultipliedBottomUp(const std::uint32_t* source, std::int32_t width, std::int32_t height,
                                std::uint32_t* destination) {
    // Offsets are computed in size_t so that row * width cannot overflow int32.
    const std::size_t w = static_cast<std::size_t>(width);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* in = source + static_cast<std::size_t>(y) * w;
        std::uint32_t* out = destination + static_cast<std::size_t>(height - 1 - y) * w;
        for (std::size_t x = 0; x < w; ++x)
            out[x] = premultiplied(in[x]);
    }
}

}  // namespace VM::UIA::DETAIL
