#pragma once
// Small rectangle helpers over the plain GP value types.

#include "vm/gp/Geometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace VM::UIA::DETAIL {

inline GP::Rect makeRect(int left, int top, int right, int bottom) {
    GP::Rect r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

// The common part, or (0, 0, 0, 0) when there is none.
inline GP::Rect intersection(const GP::Rect& a, const GP::Rect& b) {
    const GP::Rect r = makeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                                std::min(a.bottom, b.bottom));
    return r.isEmpty() ? makeRect(0, 0, 0, 0) : r;
}

// a + b, held to the int32 range instead of wrapping.
inline int clampedSum(std::int64_t a, std::int64_t b) {
    return static_cast<int>(std::clamp<std::int64_t>(a + b, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

}  // namespace VM::UIA::DETAIL
