/*
 * Turns a rendered FreeType bitmap into the glyph's own coverage rows, top-down and tightly
 * packed, so drawing reads one byte per pixel.
 */
#include "text/GlyphCoverage.h"

#include <cstdlib>
#include <cstring>

namespace VM::UIA::DETAIL {

void copyCoverage(const FT_Bitmap& bitmap, FTRenderCache::Glyph& glyph) {
    // Cleared first, so a refused bitmap leaves the glyph empty rather than holding earlier data.
    glyph.width = glyph.rows = glyph.pitch = 0;
    glyph.coverage.clear();
    const bool grey = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
    if ((!grey && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) || !bitmap.buffer || bitmap.width == 0 || bitmap.rows == 0)
        return;
    glyph.width = static_cast<std::int32_t>(bitmap.width);
    glyph.rows = static_cast<std::int32_t>(bitmap.rows);
    // Rows are packed without padding, whatever padding FreeType's pitch holds.
    glyph.pitch = glyph.width;
    glyph.coverage.resize(static_cast<std::size_t>(glyph.rows) * glyph.pitch);
    // FreeType's pitch is negative for bottom-up rows; the buffer then starts with the bottom row.
    const std::size_t sourcePitch = static_cast<std::size_t>(std::abs(bitmap.pitch));
    for (int r = 0; r < glyph.rows; ++r) {
        // With a negative pitch and 3 rows, output row 0 reads source row 2.
        const int sourceRow = bitmap.pitch >= 0 ? r : glyph.rows - 1 - r;
        const unsigned char* in = bitmap.buffer + sourceRow * sourcePitch;
        std::uint8_t* out = glyph.coverage.data() + static_cast<std::size_t>(r) * glyph.pitch;
        if (grey) {
            std::memcpy(out, in, static_cast<std::size_t>(glyph.width));
        } else {
            // Bit 7 of each byte is the leftmost pixel: pixel 10 reads byte 1 with mask 0x80 >> 2
            // = 0x20.
            for (int c = 0; c < glyph.width; ++c)
                out[c] = (in[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
        }
    }
}

}  // namespace VM::UIA::DETAIL
