/*
 * Draws text into a picture from the current scale's glyph coverage bitmaps. drawText sizes the
 * block of lines, places the first baseline by vertical alignment and clips to the box. For each
 * line it works out the horizontal start, then hands each glyph to drawGlyph, which blends its
 * coverage into the picture's pixels and draws any underline.
 */
#include "vm/uia/Font.h"

#include "vm/uia/Picture.h"
#include "vm/uia/Utf8CharacterIterator.h"

#include <algorithm>
#include <cstring>

namespace VM::UIA {

void Font::drawGlyph(Picture& picture, int penX, int baseline, const DETAIL::FTRenderCache::Glyph& glyph,
                     std::uint32_t colour, const DETAIL::FTRenderCache& cache) const {
    // The underline spans the glyph's advance at the baseline minus the cache's underline
    // position.
    if (m_underline)
        picture.fillRect(penX, baseline - cache.underlinePosition(), glyph.advancePixels(), cache.underlineThickness(),
                         colour);
    const GP::Rect& clip = picture.clip();
    const unsigned colourAlpha = colour >> 24;
    for (int r = 0; r < glyph.rows; ++r) {
        const int y = baseline - glyph.bitmapTop + r;
        if (y < clip.top || y >= clip.bottom)
            continue;
        const std::uint8_t* coverage = glyph.coverage.data() + static_cast<std::size_t>(r) * glyph.pitch;
        for (int c = 0; c < glyph.width; ++c) {
            const int x = penX + glyph.bitmapLeft + c;
            if (x < clip.left || x >= clip.right)
                continue;
            // Coverage is scaled by the colour's alpha: full coverage at alpha 128 gives 128.
            const unsigned a = coverage[c] * colourAlpha / 255;
            if (a == 0)
                continue;
            std::uint32_t& pixel = picture.at(x, y);
            // Destination alpha grows by a, capped at 255; each colour channel is mixed as
            // (colour*a + pixel*(256-a)) >> 8, so red 255 over 0 at a 128 gives 127.
            std::uint32_t out = std::min(255u, a + (pixel >> 24)) << 24;
            for (int shift : {0, 8, 16})
                out |= ((((colour >> shift) & 0xFF) * a + ((pixel >> shift) & 0xFF) * (256 - a)) >> 8) << shift;
            pixel = out;
        }
    }
}

void Font::drawText(Picture& picture, const GP::Rect& box, const char* text, int byteLength, std::uint32_t colour,
                    int flags, int lineSpacing) const {
    const DETAIL::FTRenderCache* cache = lineCache();
    if (!cache || !text || byteLength == 0 || *text == '\0' || box.isEmpty())
        return;
    // The text lasts to the given length or its first NUL.
    const char* end = byteLength < 0 ? text + std::strlen(text) : std::find(text, text + byteLength, '\0');
    const int newlines = static_cast<int>(std::count(text, end, '\n'));
    const int lineHeight = cache->lineHeight();
    // Three lines of height 16 with spacing 2 take 16*3 + 2*2 = 52 pixels.
    const int total = lineSpacing * newlines + (newlines + 1) * lineHeight;
    int baseline;
    if (flags & TextAlignment::Bottom)
        baseline = cache->ascent() + box.bottom - total;
    else if (flags & TextAlignment::Top)
        baseline = cache->ascent() + box.top;
    else
        baseline = cache->ascent() + box.top + (box.height() - total) / 2;

    // Held across the loop, so the clip drawGlyph reads is limited to the box.
    ClipScope scope(picture, box);
    const char* line = text;
    // Stops once a baseline passes the box bottom.
    while (line < end && *line != '\0' && baseline <= box.bottom) {
        const char* lineEnd = std::find(line, end, '\n');
        // A line whose bottom lies above the box is skipped, though the baseline still advances
        // past it.
        if (baseline + lineHeight >= box.top) {
            int pen = box.left;
            if (!(flags & TextAlignment::Left)) {
                int width = 0;
                Utf8CharacterIterator measure(line, lineEnd);
                // Measuring stops once the box is filled; a line that wide starts at the left
                // edge.
                while (width < box.width() && measure.next())
                    width += advance(measure.codePoints[0]);
                if (width < box.width())
                    pen = (flags & TextAlignment::Right) ? box.right - width : box.left + (box.width() - width + 1) / 2;
            }
            Utf8CharacterIterator it(line, lineEnd);
            while (it.next()) {
                // Past the right edge no glyph is looked up, but the loop still runs to the line's
                // end.
                const auto* glyph = pen < box.right ? glyphOf(it.codePoints[0]) : nullptr;
                if (!glyph)
                    continue;
                // A fallback's glyph sits on this font's baseline and underline.
                drawGlyph(picture, pen, baseline, *glyph, colour, *cache);
                pen += glyph->advancePixels();
            }
        }
        if (lineEnd == end)
            break;
        line = lineEnd + 1;
        baseline += lineSpacing + lineHeight;
    }
}

}  // namespace VM::UIA
