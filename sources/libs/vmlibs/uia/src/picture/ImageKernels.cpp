/*
 * Pixel kernels on packed 32-bit pixels: filling, OVER composition of BGRA rows, and nearest or
 * bilinear resizing. Composition uses DETAIL::overPixel for single pixels and for rows whose
 * memory overlaps, and otherwise the SSE2 row routine, which gives the same bytes. Resizing builds
 * per-axis tap tables from destination to source positions, then fills destination rows from them.
 */
#include "vm/uia/ImageKernels.h"

#include "picture/CompositeOverPixel.h"
#include "picture/CompositeOverSse2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace VM::UIA::ImageKernels {

void fill32(std::uint32_t* destination, std::size_t count, std::uint32_t value) {
    std::fill_n(destination, count, value);
}

void alphaCompositeOver(const std::uint8_t* source, int sourceStride, std::uint8_t* destination, int destinationStride,
                        int width, int height) {
    if (width <= 0)
        return;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        std::uint8_t* d = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
#if defined(__SSE2__)
        // The wide path reads a group's source after writing the group before it:
        // rows that share memory go pixel by pixel, as they always did.
        const auto sAt = reinterpret_cast<std::uintptr_t>(s), dAt = reinterpret_cast<std::uintptr_t>(d);
        // Taken only when the two byte ranges are disjoint: with width 16 (64 bytes), a source
        // exactly 64 bytes after the destination still takes the wide path.
        if (sAt + rowBytes <= dAt || dAt + rowBytes <= sAt) {
            DETAIL::compositeOverRowSse2(s, d, width);
            continue;
        }
#endif
        for (std::size_t x = 0; x < rowBytes; x += 4)
            DETAIL::overPixel(s + x, d + x);
    }
}

std::uint32_t compositeOverPixel(std::uint32_t source, std::uint32_t destination) {
    std::uint8_t s[4], d[4];
    // The bytes stay in memory order, so overPixel reads byte 3 of the stored word as alpha, just
    // as it does in a row.
    std::memcpy(s, &source, 4);
    std::memcpy(d, &destination, 4);
    DETAIL::overPixel(s, d);
    std::uint32_t result;
    std::memcpy(&result, d, 4);
    return result;
}

namespace {

// Source sample for each destination index: index of the lower neighbour and
// the weight of the upper one in 1/256 steps.
struct Tap {
    int lower;
    int upper;
    // Ranges from 0 to 256: lround can round a fraction just below 1 up to 256, which makes
    // lerpPixel return the upper sample.
    unsigned weight;
};

std::vector<Tap> linearTaps(int sourceLength, int destinationLength) {
    std::vector<Tap> taps(static_cast<std::size_t>(destinationLength));
    const double ratio = static_cast<double>(sourceLength) / destinationLength;
    for (int i = 0; i < destinationLength; ++i) {
        // Centre-aligned: 4 source pixels onto 2 give positions 0.5 and 2.5, so the taps are (0,
        // 1, 128) and (2, 3, 128).
        double position = (i + 0.5) * ratio - 0.5;
        // Edges are pinned: 2 onto 4 gives -0.25 for the first pixel, held at 0, and 1.25 for the
        // last, held at 1, where lower and upper coincide.
        position = std::clamp(position, 0.0, static_cast<double>(sourceLength - 1));
        const int lower = static_cast<int>(position);
        const int upper = std::min(lower + 1, sourceLength - 1);
        const unsigned weight = static_cast<unsigned>(std::lround((position - lower) * 256.0));
        taps[static_cast<std::size_t>(i)] = {lower, upper, weight};
    }
    return taps;
}

std::vector<int> nearestTaps(int sourceLength, int destinationLength) {
    std::vector<int> taps(static_cast<std::size_t>(destinationLength));
    for (int i = 0; i < destinationLength; ++i) {
        // This is floor((i + 0.5) * source / destination) in integers, the source pixel under each
        // destination centre; 3 onto 2 picks 0 and 2.
        const long long index = (2LL * i + 1) * sourceLength / (2LL * destinationLength);
        taps[static_cast<std::size_t>(i)] = static_cast<int>(std::min<long long>(index, sourceLength - 1));
    }
    return taps;
}

inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, unsigned w) {
    // Two channels per operation, in 16-bit fields: each sum is at most 255 * 256 + 128 = 65408,
    // so nothing carries into the next field. The +128 rounds to nearest, so 0 and 255 at weight
    // 128 give 128.
    const std::uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag =
        ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

}  // namespace

void resize(const std::uint32_t* source, int sourceWidth, int sourceHeight, std::uint32_t* destination,
            int destinationWidth, int destinationHeight, ResizeMode mode) {
    // Any size below 1 leaves the destination untouched. Rows are tightly packed, with strides
    // equal to the widths.
    if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1)
        return;
    const auto sw = static_cast<std::size_t>(sourceWidth);
    const auto dw = static_cast<std::size_t>(destinationWidth);
    if (mode == ResizeMode::Nearest) {
        const std::vector<int> xs = nearestTaps(sourceWidth, destinationWidth);
        const std::vector<int> ys = nearestTaps(sourceHeight, destinationHeight);
        for (int y = 0; y < destinationHeight; ++y) {
            const std::uint32_t* row = source + static_cast<std::size_t>(ys[static_cast<std::size_t>(y)]) * sw;
            std::uint32_t* out = destination + static_cast<std::size_t>(y) * dw;
            for (std::size_t x = 0; x < dw; ++x)
                out[x] = row[xs[x]];
        }
        return;
    }
    const std::vector<Tap> xs = linearTaps(sourceWidth, destinationWidth);
    const std::vector<Tap> ys = linearTaps(sourceHeight, destinationHeight);
    // Each source row is interpolated across once, then rows are mixed down.
    std::vector<std::uint32_t> upperRow(dw), lowerRow(dw);
    // A value of -1 matches no row, so the first destination row fills both buffers.
    int lowerIndex = -1, upperIndex = -1;
    auto horizontal = [&](int sourceRow, std::vector<std::uint32_t>& out) {
        const std::uint32_t* row = source + static_cast<std::size_t>(sourceRow) * sw;
        for (std::size_t x = 0; x < dw; ++x)
            out[x] = lerpPixel(row[xs[x].lower], row[xs[x].upper], xs[x].weight);
    };
    for (int y = 0; y < destinationHeight; ++y) {
        const Tap& t = ys[static_cast<std::size_t>(y)];
        // Vertical taps never go backwards, so the new lower row is often the old upper one;
        // swapping the buffers reuses it instead of interpolating it again.
        if (t.lower != lowerIndex) {
            if (t.lower == upperIndex)
                lowerRow.swap(upperRow), std::swap(lowerIndex, upperIndex);
            else
                horizontal(t.lower, lowerRow), lowerIndex = t.lower;
        }
        if (t.upper != upperIndex)
            horizontal(t.upper, upperRow), upperIndex = t.upper;
        std::uint32_t* out = destination + static_cast<std::size_t>(y) * dw;
        for (std::size_t x = 0; x < dw; ++x)
            out[x] = lerpPixel(lowerRow[x], upperRow[x], t.weight);
    }
}

}  // namespace VM::UIA::ImageKernels
