#pragma once
// Where the pixels of a paint come from in a picture, as the platform's DIB
// copies take them: source rows counted from the bottom of the picture.

#include "vm/gp/Geometry.h"

#include <cstdint>

namespace VM::UIA {
class Picture;
}

namespace VM::UIA::DETAIL {

struct DibCopy {
    bool stretch = false;  // scaled with halftoning, else 1:1
    std::int32_t destinationX = 0;
    std::int32_t destinationY = 0;
    std::int32_t destinationWidth = 0;
    std::int32_t destinationHeight = 0;
    std::int32_t sourceX = 0;
    std::int32_t sourceY = 0;  // from the bottom row up
    std::int32_t sourceWidth = 0;
    std::int32_t sourceHeight = 0;
};

// The copy of a window's paint rectangle from a picture of the window's whole
// content at the content scale, onto a display of the DPI scale. A paint
// rectangle whose right or bottom is 0 reaches to the picture's scaled edge.
DibCopy paintCopy(const GP::Size& picture, float contentScale, float dpiScale, GP::Rect paint);

// Where a frame of a strip starts; the index is limited to the last frame.
GP::Point frameOffset(const Picture& picture, std::uint32_t frame);

// The part of a picture that one frame copy takes (top-down rows): the frame,
// or the given part moved to the frame; the index is limited to the last frame.
GP::Rect frameSource(const Picture& picture, std::uint32_t frame, const GP::Rect* part);

}  // namespace VM::UIA::DETAIL
