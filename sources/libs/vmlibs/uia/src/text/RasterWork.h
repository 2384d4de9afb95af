#pragma once
// The most work FreeType's smooth rasteriser may do to render an outline,
// known before FT_Render_Glyph starts: a skin's glyph is charged on it, and
// one past a bound of its own is not rendered at all.

#include <cstdint>

struct FT_Outline_;

namespace VM::UIA::DETAIL {

// What the rasteriser may do, in the two kinds of step its time goes to.
struct RasterWork {
    // Segments visited and cells crossed, every band that decomposes the outline.
    std::uint64_t steps = 0;
    // Cells passed while a row's sorted cell list is walked to place a cell.
    std::uint64_t walks = 0;
};

// An upper bound of the rasteriser's work on the outline at its place (26.6
// pixels). Counting stops once `stepsLimit` steps are passed, the result then
// past it: a costly outline costs little to refuse.
RasterWork rasterWork(const FT_Outline_& outline, std::uint64_t stepsLimit);

// The work units rendering the outline is charged (InputBudget's weights), or
// more than InputBudget::kFontGlyphRasterWork when it may pass that bound.
std::uint64_t rasterUnits(const FT_Outline_& outline);

}  // namespace VM::UIA::DETAIL
