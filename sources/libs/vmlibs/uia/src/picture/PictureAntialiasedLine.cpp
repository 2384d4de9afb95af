#include "vm/uia/Picture.h"

#include "picture/RectOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Wu's line in integer fixed point: positions along the minor axis are kept in
// units of 1/D pixel, where D is the major extent scaled by the colour's alpha,
// so the pixel weights come out directly in alpha units.

namespace VM::UIA {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t floorMod(std::int64_t a, std::int64_t b) { return a - floorDiv(a, b) * b; }

}  // namespace

void Picture::drawLineAntialiased(float x0, float y0, float x1, float y1, std::uint32_t colour) {
    const std::int64_t alpha = colour >> 24;
    if (m_clipActive) {
        const int left = static_cast<int>(std::min(x0, x1));
        const int top = static_cast<int>(std::min(y0, y1));
        const GP::Rect box = DETAIL::makeRect(left, top, left + static_cast<int>(std::fabs(x1 - x0)) + 1,
                                              top + static_cast<int>(std::fabs(y1 - y0)) + 1);
        if (DETAIL::intersection(box, m_clip).isEmpty())
            return;
    }
    const bool steep = std::fabs(y1 - y0) * alpha > std::fabs(x1 - x0) * alpha;
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const auto D = static_cast<std::int64_t>((static_cast<double>(x1) - x0) * alpha);
    const auto S = static_cast<std::int64_t>((static_cast<double>(y1) - y0) * alpha);
    if (D == 0)
        return;
    const std::uint32_t rgb = colour & 0x00FFFFFFu;
    // The same bounds as drawLine: the clip, or without one the picture itself.
    const GP::Rect b = m_clipActive ? m_clip : pictureBounds();
    auto plot = [&](std::int64_t major, std::int64_t minor, std::int64_t weight) {
        const std::int64_t px = steep ? minor : major;
        const std::int64_t py = steep ? major : minor;
        if (px >= b.left && px < b.right && py >= b.top && py < b.bottom)
            blendPixel(static_cast<int>(px), static_cast<int>(py), rgb | static_cast<std::uint32_t>(weight) << 24);
    };
    // Two pixels per column, split by the fractional minor position; coverage in 0..D.
    auto column = [&](std::int64_t i, std::int64_t o, std::int64_t coverage) {
        const std::int64_t minor = floorDiv(o, D);
        const std::int64_t fraction = floorMod(o, D);
        plot(i, minor, alpha * (D - fraction) / D * coverage / D);
        plot(i, minor + 1, alpha * fraction / D * coverage / D);
    };
    const auto i0 = static_cast<std::int64_t>(x0 + 0.5);
    const auto i1 = static_cast<std::int64_t>(x1 + 0.5);
    const auto o0 = static_cast<std::int64_t>((static_cast<double>(i0) - x0) * S + static_cast<double>(D) * y0);
    const auto o1 = static_cast<std::int64_t>((static_cast<double>(i1) - x1) * S + static_cast<double>(D) * y1);
    const std::int64_t startCoverage = D - floorMod(static_cast<std::int64_t>(D * (x0 + 0.5)), D);
    const std::int64_t endCoverage = floorMod(static_cast<std::int64_t>(D * (x1 + 0.5)), D);
    column(i0, o0, startCoverage);
    column(i1, o1, endCoverage);
    std::int64_t o = o0;
    for (std::int64_t i = i0 + 1; i < i1; ++i) {
        o += S;
        column(i, o, D);
    }
}

}  // namespace VM::UIA
