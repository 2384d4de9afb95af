#pragma once
// A rendered FreeType bitmap as 8-bit coverage rows, top-down.

#include "vm/uia/FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace VM::UIA::DETAIL {

// Fills the glyph's width, rows, pitch and coverage from the bitmap. Grey
// bitmaps are copied; one-bit bitmaps (embedded strikes) widen to 0 or 255;
// any other pixel mode leaves the glyph without a bitmap, since drawing reads
// one byte per pixel.
void copyCoverage(const FT_Bitmap& bitmap, FTRenderCache::Glyph& glyph);

}  // namespace VM::UIA::DETAIL
