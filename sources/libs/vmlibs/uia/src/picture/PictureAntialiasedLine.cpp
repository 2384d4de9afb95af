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

// Beyond this a float has no fraction left, and the fixed-point products below
// would leave 64 bits: such an end point is first moved along the line to the
// bounds (widened by a margin, so the pixels drawn inside stay the same columns).
constexpr float kFar = 1 << 24;
constexpr double kMargin = 2.0;

// Cuts the segment to the widened box, moving an end point outside along the
// line to the side it lies beyond (repeated for a corner); false when nothing
// remains. Each move keeps the other coordinate exact for a level line.
bool clipSegment(float& x0, float& y0, float& x1, float& y1, const GP::Rect& box) {
    const double left = box.left - kMargin, right = box.right + kMargin;
    const double top = box.top - kMargin, bottom = box.bottom + kMargin;
    double ax = x0, ay = y0, bx = x1, by = y1;
    const auto outside = [&](double x, double y) {
        return (x < left ? 1 : 0) | (x > right ? 2 : 0) | (y < top ? 4 : 0) | (y > bottom ? 8 : 0);
    };
    for (int round = 0; round < 5; ++round) {
        const int a = outside(ax, ay), b = outside(bx, by);
        if ((a | b) == 0) {
            x0 = static_cast<float>(ax), y0 = static_cast<float>(ay);
            x1 = static_cast<float>(bx), y1 = static_cast<float>(by);
            return true;
        }
        if (a & b)
            return false;
        const int side = a ? a : b;
        double& x = a ? ax : bx;
        double& y = a ? ay : by;
        const double dx = bx - ax, dy = by - ay;
        if (side & 3) {
            const double edge = (side & 1) ? left : right;
            y += (edge - x) * (dy / dx);
            x = edge;
        } else {
            const double edge = (side & 4) ? top : bottom;
            x += (edge - y) * (dx / dy);
            y = edge;
        }
    }
    return false;
}

}  // namespace

void Picture::drawLineAntialiased(float x0, float y0, float x1, float y1, std::uint32_t colour) {
    const std::int64_t alpha = colour >> 24;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    // The same bounds as drawLine: the clip, or without one the picture itself.
    const GP::Rect b = m_clipActive ? m_clip : pictureBounds();
    if (std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)}) > kFar &&
        !clipSegment(x0, y0, x1, y1, b))
        return;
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
    // Only the columns that can reach the bounds along the walk's axis.
    const std::int64_t first = std::max<std::int64_t>(i0 + 1, steep ? b.top : b.left);
    const std::int64_t last = std::min<std::int64_t>(i1 - 1, (steep ? b.bottom : b.right) - 1);
    for (std::int64_t i = first; i <= last; ++i)
        column(i, o0 + S * (i - i0), D);
}

}  // namespace VM::UIA
