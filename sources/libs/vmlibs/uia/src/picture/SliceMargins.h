#pragma once
// The fixed (9-slice) margins of a picture, checked against its frame before
// any arithmetic uses them: they come from a style sheet and may hold anything.

#include "vm/uia/Picture.h"

#include <cstdint>
#include <optional>

namespace VM::UIA::DETAIL {

struct SliceMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
    int frameWidth = 0, frameHeight = 0;
};

// The margins in use (0 where the flag is unset); none when a margin is
// negative or the two on one axis leave no centre of at least one pixel.
inline std::optional<SliceMargins> sliceMargins(const Picture& picture) {
    const std::uint32_t flags = picture.fixedMarginFlags();
    SliceMargins m;
    if (flags & PictureProperties::kFixedLeftRight)
        m.left = picture.fixedLeft(), m.right = picture.fixedRight();
    if (flags & PictureProperties::kFixedTopBottom)
        m.top = picture.fixedTop(), m.bottom = picture.fixedBottom();
    m.frameWidth = picture.frameWidth();
    m.frameHeight = picture.frameHeight();
    if (m.left < 0 || m.right < 0 || m.top < 0 || m.bottom < 0)
        return std::nullopt;
    // 64 bits: two margins near INT_MAX must not wrap to a small sum.
    if (std::int64_t{m.left} + m.right >= m.frameWidth || std::int64_t{m.top} + m.bottom >= m.frameHeight)
        return std::nullopt;
    return m;
}

}  // namespace VM::UIA::DETAIL
