/*
 * Checks that copyCoverage turns a FreeType bitmap into glyph coverage with one byte per pixel,
 * top row first and no row padding. Grey rows are copied whichever way the pitch runs, set one-bit
 * pixels become 255, and a colour bitmap gives no coverage and zero size.
 */
#include "../src/text/GlyphCoverage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Rows of a 3 x 2 glyph as FreeType may hand them over, and the coverage drawing reads.
TEST(GlyphCoverage, EveryBitmapBecomesOneBytePerPixelTopDown) {
    const struct {
        const char* name;
        unsigned char mode;
        int pitch;
        Bytes buffer;
        Bytes expected;  // empty: no bitmap
    } cases[] = {
        {"grey, padded rows", FT_PIXEL_MODE_GRAY, 4, {1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 4, 5, 6}},
        {"grey, bottom-up rows", FT_PIXEL_MODE_GRAY, -3, {4, 5, 6, 1, 2, 3}, {1, 2, 3, 4, 5, 6}},
        {"one bit per pixel", FT_PIXEL_MODE_MONO, 1, {0xA0, 0x60}, {255, 0, 255, 0, 255, 255}},
        {"colour", FT_PIXEL_MODE_BGRA, 12, Bytes(24, 0xFF), {}},
    };
    // Mono rows 0xA0 and 0x60 read from the top bit down as 101 and 011, giving 255,0,255 and
    // 0,255,255. Pitch -3 means the buffer starts with the bottom row.
    for (const auto& c : cases) {
        Bytes buffer = c.buffer;
        FT_Bitmap bitmap{};
        bitmap.width = 3;
        bitmap.rows = 2;
        bitmap.pitch = c.pitch;
        bitmap.pixel_mode = c.mode;
        bitmap.buffer = buffer.data();
        VM::UIA::DETAIL::FTRenderCache::Glyph glyph;
        VM::UIA::DETAIL::copyCoverage(bitmap, glyph);
        EXPECT_EQ(c.expected, glyph.coverage) << c.name;
        const bool drawn = !c.expected.empty();
        EXPECT_EQ(drawn ? 3 : 0, glyph.width) << c.name;
        EXPECT_EQ(drawn ? 2 : 0, glyph.rows) << c.name;
        // Coverage size always equals rows times pitch, including the colour case where both are
        // 0.
        EXPECT_EQ(glyph.coverage.size(), static_cast<std::size_t>(glyph.rows) * glyph.pitch) << c.name;
    }
}

}  // namespace
