#pragma once
// Rectangle arithmetic of the widget toolkit.

#include "vm/gp/Geometry.h"

#include <algorithm>

namespace VM::VWL::DETAIL {

inline GP::Rect intersect(const GP::Rect& a, const GP::Rect& b) {
    GP::Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    return r.isEmpty() ? GP::Rect{} : r;
}

inline GP::Rect offset(const GP::Rect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

inline GP::Rect rectAt(const GP::Point& p, const GP::Size& s) { return {p.x, p.y, p.x + s.width, p.y + s.height}; }

// Left and top inclusive, right and bottom exclusive.
inline bool holds(const GP::Rect& r, const GP::Point& p) {
    return !r.isEmpty() && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

}  // namespace VM::VWL::DETAIL
