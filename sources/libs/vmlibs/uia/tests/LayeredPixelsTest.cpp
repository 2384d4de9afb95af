#include "../src/window/LayeredPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using VM::UIA::DETAIL::premultiplied;
using VM::UIA::DETAIL::writePremultipliedBottomUp;

TEST(LayeredPixels, PremultipliesEachColourChannelWithTruncation) {
    const std::uint32_t cases[][2] = {
        {0xFFFFFFFF, 0xFFFFFFFF},                            // opaque stays
        {0xFF123456, 0xFF123456}, {0x00FFFFFF, 0x00000000},  // transparent loses its colour
        {0x80FFFFFF, 0x80808080},                            // 255 * 128 / 255 = 128
        {0x80010203, 0x80000101},                            // 1 * 128 / 255 = 0, 2 and 3 give 1
        {0x7FFF8040, 0x7F7F3F1F},  // 128 * 127 / 255 = 63.7 -> 63; 64 * 127 / 255 = 31.9 -> 31
        {0x01FFFFFF, 0x01010101}, {0xFE00FF00, 0xFE00FE00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c[1], premultiplied(c[0])) << std::hex << c[0];
    // Against the plain formula for every alpha and channel value.
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::uint32_t v = 0; v < 256; ++v)
            ASSERT_EQ((a << 24) | (v * a / 255 << 16) | (v * a / 255), premultiplied((a << 24) | (v << 16) | v));
}

TEST(LayeredPixels, RowsAreMirroredIntoTheBottomUpBitmap) {
    // 2 x 3: each row its own colour, so a row that lands in the wrong place shows.
    const std::vector<std::uint32_t> picture = {0xFF0000FF, 0x800000FF,  //
                                                0xFF00FF00, 0x8000FF00,  //
                                                0xFFFF0000, 0x80FF0000};
    std::vector<std::uint32_t> bitmap(6, 0xDEADBEEF);
    writePremultipliedBottomUp(picture.data(), 2, 3, bitmap.data());
    const std::vector<std::uint32_t> expected = {0xFFFF0000, 0x80800000,  //
                                                 0xFF00FF00, 0x80008000,  //
                                                 0xFF0000FF, 0x80000080};
    EXPECT_EQ(expected, bitmap);
}

}  // namespace
