#pragma once
// Anti-aliased strokes of the canvas at scales other than 1.

#include <cstdint>

namespace VM::UIA {
class Picture;
}

namespace VM::VWL::DETAIL {

// A butt-capped stroke of the given width between two points in drawing
// coordinates (the picture's origin is added), composited source-over and
// kept inside the picture's active clip.
void strokeSegment(UIA::Picture& picture, float x0, float y0, float x1, float y1, float width, std::uint32_t colour);

}  // namespace VM::VWL::DETAIL
