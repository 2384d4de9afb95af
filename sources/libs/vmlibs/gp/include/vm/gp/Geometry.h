#pragma once
// The value types of all two-dimensional work: points, sizes and rectangles
// in integer pixels (window and widget coordinates are DPI-independent units).

#include <cstdint>

namespace VM::GP {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

inline bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const Point& a, const Point& b) { return !(a == b); }

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

inline bool operator==(const Size& a, const Size& b) { return a.width == b.width && a.height == b.height; }
inline bool operator!=(const Size& a, const Size& b) { return !(a == b); }

// Right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    bool isEmpty() const { return left >= right || top >= bottom; }
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }

    // An empty rectangle contains nothing; an empty `other` inside the edges is contained.
    bool contains(const Rect& other) const {
        return !isEmpty() && other.left >= left && other.right <= right && other.top >= top && other.bottom <= bottom;
    }
};

inline bool operator==(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const Rect& a, const Rect& b) { return !(a == b); }

}  // namespace VM::GP
