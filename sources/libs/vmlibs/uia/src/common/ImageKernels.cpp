/*
 * Pixel kernels on four-byte pixels whose fourth byte in memory is alpha: filling, source-over
 * compositing of one pixel or of a strided block, and resizing a packed 32-bit image by nearest or
 * bilinear sampling. Compositing goes byte by byte through overPixel. Resizing first builds
 * per-axis tap tables of source indices and weights, then samples rows with them, mixing two
 * channels at once inside one 32-bit word.
 */
#include "vm/uia/ImageKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace VM::UIA::ImageKernels {

void fill32(std::uint32_t* destination, std::size_t count, std::uint32_t value) {
    std::fill_n(destination, count, value);
}

namespace {

// Each colour becomes (sc*sa + dc*da*(255-sa)/255) / 255, rounded to nearest. With sa at 255 the
// result is sc, and with sa at 0 it is dc*da/255.
inline std::uint8_t overChannel(unsigned sc, unsigned sa, unsigned dc, unsigned da) {
    // Every product stays below 2^24, so the float terms are exact before the divisions.
    const float kept = static_cast<float>(dc * (255 - sa) * da) / 255.0f;
    const float value = (static_cast<float>(sc * sa) + kept) / 255.0f;
    // Adding and removing 1.5 * 2^23 rounds to nearest, ties to even, like
    // nearbyint in the default rounding mode but without a library call.
    constexpr float kRound = 12582912.0f;
    return static_cast<std::uint8_t>((value + kRound) - kRound);
}

// Alpha is sa plus (255-sa)*da/255, rounded. For example, sa 128 and da 255 give x = 32385, which
// adds 127, so alpha is 255.
inline std::uint8_t overAlpha(unsigned sa, unsigned da) {
    const unsigned x = (255 - sa) * da;
    return static_cast<std::uint8_t>(sa + ((x + ((x + 128) >> 8) + 128) >> 8));
}

inline void overPixel(const std::uint8_t* s, std::uint8_t* d) {
    const unsigned sa = s[3];
    const unsigned da = d[3];
    d[0] = overChannel(s[0], sa, d[0], da);
    d[1] = overChannel(s[1], sa, d[1], da);
    d[2] = overChannel(s[2], sa, d[2], da);
    d[3] = overAlpha(sa, da);
}

}  // namespace

// Strides are in bytes and may differ, and width counts four-byte pixels. Nothing is written when
// width or height is zero or less.
void alphaCompositeOver(const std::uint8_t* source, int sourceStride, std::uint8_t* destination,
                        int destinationStride, int width, int height) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = source + static_cast<std::ptrdiff_t>(y) * sourceStride;
        std::uint8_t* d = destination + static_cast<std::ptrdiff_t>(y) * destinationStride;
        for (int x = 0; x < width; ++x, s += 4, d += 4)
            overPixel(s, d);
    }
}

// This works on the words' bytes as they lie in memory, so on a little-endian host alpha is the
// top byte.
std::uint32_t compositeOverPixel(std::uint32_t source, std::uint32_t destination) {
    std::uint8_t s[4], d[4];
    std::memcpy(s, &source, 4);
    std::memcpy(d, &destination, 4);
    overPixel(s, d);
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
    unsigned weight;
};

// Centres are aligned: position = (i + 0.5) * ratio - 0.5, clamped to the source. Going from 4 to
// 2 gives positions 0.5 and 2.5, which become taps (0,1,128) and (2,3,128). At the edges, upper
// equals lower or the weight is 0, and a weight may round up to 256.
std::vector<Tap> linearTaps(int sourceLength, int destinationLength) {
    std::vector<Tap> taps(static_cast<std::size_t>(destinationLength));
    const double ratio = static_cast<double>(sourceLength) / destinationLength;
    for (int i = 0; i < destinationLength; ++i) {
        double position = (i + 0.5) * ratio - 0.5;
        position = std::clamp(position, 0.0, static_cast<double>(sourceLength - 1));
        const int lower = static_cast<int>(position);
        const int upper = std::min(lower + 1, sourceLength - 1);
        const unsigned weight = static_cast<unsigned>(std::lround((position - lower) * 256.0));
        taps[static_cast<std::size_t>(i)] = {lower, upper, weight};
    }
    return taps;
}

// The index is floor((i + 0.5) * source / destination), computed in integers, so going from 3 to 2
// picks 0 and 2.
std::vector<int> nearestTaps(int sourceLength, int destinationLength) {
    std::vector<int> taps(static_cast<std::size_t>(destinationLength));
    for (int i = 0; i < destinationLength; ++i) {
        const long long index = (2LL * i + 1) * sourceLength / (2LL * destinationLength);
        taps[static_cast<std::size_t>(i)] = static_cast<int>(std::min<long long>(index, sourceLength - 1));
    }
    return taps;
}

// The red-blue and alpha-green pairs are mixed in 16-bit lanes. The two weights add up to 256, so
// a lane peaks at 255*256+128 and never carries into the next.
inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, unsigned w) {
    const std::uint32_t rb = (((a & 0x00FF00FFu) * (256 - w) + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = ((((a >> 8) & 0x00FF00FFu) * (256 - w) + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u) >> 8) & 0x00FF00FFu;
    return rb | (ag << 8);
}

}  // namespace

void resize(const std::uint32_t* source, int sourceWidth, int sourceHeight,
            std::uint32_t* destination, int destinationWidth, int destinationHeight,
            ResizeMode mode) {
    // Source and destination are packed rows, one width apart. Any size below 1 leaves the
    // destination untouched.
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
    // These hold the source row numbers cached in lowerRow and upperRow. The value -1 forces both
    // rows to be filled on the first output row.
    int lowerIndex = -1, upperIndex = -1;
    auto horizontal = [&](int sourceRow, std::vector<std::uint32_t>& out) {
        const std::uint32_t* row = source + static_cast<std::size_t>(sourceRow) * sw;
        for (std::size_t x = 0; x < dw; ++x)
            out[x] = lerpPixel(row[xs[x].lower], row[xs[x].upper], xs[x].weight);
    };
    for (int y = 0; y < destinationHeight; ++y) {
        const Tap& t = ys[static_cast<std::size_t>(y)];
        if (t.lower != lowerIndex) {
            // Moving down, the old upper row is swapped in as the new lower row rather than being
            // interpolated again.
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
