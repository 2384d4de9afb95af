/*
 * Tests the pixel kernels on 32-bit pixels with alpha in the top byte: filling, OVER compositing
 * of one pixel and of rectangular regions, and resizing. compositeOverPixel is checked over every
 * alpha pair against a double-precision formula. It then serves as the reference for
 * alphaCompositeOver, which must match it bit for bit for every alpha pair, every row width from 0
 * to 19, in place, and at each of 16 positions where the rounding sits next to a half. Resize is
 * checked in nearest and linear modes, including the same-size case.
 */
#include "vm/uia/ImageKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace VM::UIA::ImageKernels;

// Returns the byte at the given shift: 24 for alpha, then 16, 8 and 0 for the colour bytes.
unsigned channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// The OVER result computed the long way, in double precision with an explicit
// ties-to-even rounding, as an independent check of the float kernel.
unsigned expectedOverChannel(unsigned sc, unsigned sa, unsigned dc, unsigned da) {
    // The destination colour counts by its own alpha, and the result colour is weighted by alpha.
    // For 0x80FF0000 over transparent, red is 255 * 128 / 255 = 128, which gives 0x80800000.
    // Narrowing to float before nearbyint makes the rounding match the float kernel.
    const double exact = (sc * sa + dc * (255.0 - sa) * da / 255.0) / 255.0;
    return static_cast<unsigned>(std::nearbyint(static_cast<float>(exact)));
}
unsigned expectedOverAlpha(unsigned sa, unsigned da) {
    // Source alpha plus the destination alpha left showing through, rounded by lround: sa 128 over
    // da 255 gives 128 + 127 = 255.
    return sa + static_cast<unsigned>(std::lround((255.0 - sa) * da / 255.0));
}

TEST(Fill32, WritesExactlyCountValues) {
    std::vector<std::uint32_t> row(6, 7);
    // Only the four slots from index 1 change; the 7s at both ends catch a write past either edge.
    fill32(row.data() + 1, 4, 0xDEADBEEF);
    EXPECT_EQ((std::vector<std::uint32_t>{7, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 7}), row);
}

// 256 x 256 alpha pairs for each of four colour pairs, including full white over black and
// near-extreme channel values.
TEST(CompositeOver, EverySourceAndDestinationAlphaForSeveralColours) {
    const std::uint32_t colours[][2] = {
        {0x00FF8000, 0x000080FF}, {0x00123456, 0x00FEDCBA}, {0x00FFFFFF, 0x00000000}, {0x00010203, 0x00FDFEFF}};
    for (const auto& pair : colours) {
        for (unsigned sa = 0; sa < 256; ++sa) {
            for (unsigned da = 0; da < 256; ++da) {
                const std::uint32_t s = pair[0] | sa << 24, d = pair[1] | da << 24;
                const std::uint32_t out = compositeOverPixel(s, d);
                ASSERT_EQ(expectedOverAlpha(sa, da), channel(out, 24)) << sa << " " << da;
                for (int shift : {0, 8, 16})
                    ASSERT_EQ(expectedOverChannel(channel(s, shift), sa, channel(d, shift), da), channel(out, shift))
                        << std::hex << s << " over " << d;
            }
        }
    }
}

TEST(CompositeOver, KnownValues) {
    const struct {
        std::uint32_t source, destination, expected;
    } cases[] = {
        {0x80FF0000, 0x00000000, 0x80800000},  // colour left multiplied by its alpha
        {0xFF112233, 0x80FFFFFF, 0xFF112233},
        {0x00112233, 0xFF445566, 0xFF445566},
        {0x80FFFFFF, 0xFF000000, 0xFF808080},
    };
    // For the last case, white at alpha 128 over opaque black gives 255 * 128 / 255 = 128 per
    // channel and alpha 128 + 127 = 255. A zero-alpha source leaves the destination, and an opaque
    // source replaces it.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, compositeOverPixel(c.source, c.destination)) << std::hex << c.source;
}

TEST(AlphaCompositeOver, HonoursStridesAndRegion) {
    std::vector<std::uint32_t> source = {0x80FF0000, 0x80FF0000, 0x11111111, 0x80FF0000, 0x80FF0000, 0x11111111};
    std::vector<std::uint32_t> target(9, 0xFF0000FF);
    // Both strides are 12 bytes (three pixels) but the region is two pixels wide, so each source
    // row's 0x11111111 is never read. Target indices 1, 2, 4 and 5 blend, and 0, 3, 6, 7 and 8
    // stay.
    alphaCompositeOver(reinterpret_cast<const std::uint8_t*>(source.data()), 12,
                       reinterpret_cast<std::uint8_t*>(target.data() + 1), 12, 2, 2);
    const std::uint32_t blended = compositeOverPixel(0x80FF0000, 0xFF0000FF);
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF0000FF, blended, blended, 0xFF0000FF, blended, blended, 0xFF0000FF,
                                          0xFF0000FF, 0xFF0000FF}),
              target);
}

// The row kernel against the one-pixel formula: every source and destination
// alpha with every source colour, each channel over another destination colour.
TEST(AlphaCompositeOver, EqualsThePixelFormulaForEveryAlphaPair) {
    std::vector<std::uint32_t> source(65536), target(65536), expected(65536);
    for (std::uint32_t sa = 0; sa < 256; ++sa) {
        // Each pass fixes sa and covers all 256 destination alphas times 256 source colours in one
        // 65536-pixel row. The other channels are mixed from sc, sa and da so that channels
        // differ.
        for (std::uint32_t i = 0; i < 65536; ++i) {
            const std::uint32_t da = i >> 8, sc = i & 0xFF;
            const std::uint32_t dc = (sc * 13 + sa * 7 + da) & 0xFF;
            source[i] = sa << 24 | sc << 16 | (255 - sc) << 8 | ((sc * 7 + sa) & 0xFF);
            target[i] = da << 24 | dc << 16 | ((dc + 85) & 0xFF) << 8 | ((dc * 3 + 170) & 0xFF);
            expected[i] = compositeOverPixel(source[i], target[i]);
        }
        // One row of 65536 pixels, 65536 * 4 bytes long, with a height of 1.
        alphaCompositeOver(reinterpret_cast<const std::uint8_t*>(source.data()), 65536 * 4,
                           reinterpret_cast<std::uint8_t*>(target.data()), 65536 * 4, 65536, 1);
        ASSERT_EQ(expected, target) << "source alpha " << sa;
    }
}

// Where the exact value lies next to a half, the float formula's own rounding
// decides: 0x07AD0000 over 0xD49E0000 is red 132.5000077, which the float
// formula rounds to 132, not 133. In every lane of a row.
TEST(AlphaCompositeOver, KeepsTheFloatFormulasRoundingNextToAHalf) {
    const std::uint32_t source = 0x07AD0000, destination = 0xD49E0000;
    ASSERT_EQ(132u, channel(compositeOverPixel(source, destination), 16));
    // The pair next to a half is placed at each of the 16 positions in turn, among ordinary
    // pixels.
    for (int lane = 0; lane < 16; ++lane) {
        std::vector<std::uint32_t> s(16, 0x80402010), d(16, 0xFF102030);
        s[lane] = source;
        d[lane] = destination;
        std::vector<std::uint32_t> expected(16);
        for (int i = 0; i < 16; ++i)
            expected[i] = compositeOverPixel(s[i], d[i]);
        alphaCompositeOver(reinterpret_cast<const std::uint8_t*>(s.data()), 64,
                           reinterpret_cast<std::uint8_t*>(d.data()), 64, 16, 1);
        EXPECT_EQ(expected, d) << "lane " << lane;
    }
}

TEST(AlphaCompositeOver, RowsOfEveryWidthAndInPlace) {
    // Widths 0 to 19 of a 20-pixel row; pixels past the width must keep their values.
    for (int width = 0; width <= 19; ++width) {
        std::vector<std::uint32_t> s(20), d(20);
        for (int i = 0; i < 20; ++i) {
            s[i] = 0x01000000u * static_cast<std::uint32_t>(i * 13 + 60) | 0x00A0B0C0u;
            d[i] = 0x01000000u * static_cast<std::uint32_t>(255 - i * 11) | 0x00203040u;
        }
        std::vector<std::uint32_t> expected = d;
        for (int i = 0; i < width; ++i)
            expected[i] = compositeOverPixel(s[i], d[i]);
        alphaCompositeOver(reinterpret_cast<const std::uint8_t*>(s.data()), 80,
                           reinterpret_cast<std::uint8_t*>(d.data()), 80, width, 1);
        EXPECT_EQ(expected, d) << "width " << width;
        // Source and destination the same row.
        std::vector<std::uint32_t> same = s, sameExpected = s;
        // In place, each pixel is composited over itself.
        for (int i = 0; i < width; ++i)
            sameExpected[i] = compositeOverPixel(s[i], s[i]);
        alphaCompositeOver(reinterpret_cast<const std::uint8_t*>(same.data()), 80,
                           reinterpret_cast<std::uint8_t*>(same.data()), 80, width, 1);
        EXPECT_EQ(sameExpected, same) << "in place, width " << width;
    }
}

TEST(Resize, NearestPicksCentredSamples) {
    const std::vector<std::uint32_t> source = {1, 2, 3, 4};  // 2 x 2
    std::vector<std::uint32_t> up(16);
    resize(source.data(), 2, 2, up.data(), 4, 4, ResizeMode::Nearest);
    // Upscaling by 2 repeats each pixel in a 2 x 2 block.
    EXPECT_EQ((std::vector<std::uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}), up);
    std::vector<std::uint32_t> down(1);
    // The single output centre maps to source (2, 2), which is up[10] = 4.
    resize(up.data(), 4, 4, down.data(), 1, 1, ResizeMode::Nearest);
    EXPECT_EQ(4u, down[0]);
}

TEST(Resize, LinearInterpolatesChannelsAndReplicatesBorders) {
    const std::vector<std::uint32_t> source = {0xFF000000, 0xFFFFFFFF};  // 2 x 1
    std::vector<std::uint32_t> out(4);
    resize(source.data(), 2, 1, out.data(), 4, 1, ResizeMode::Linear);
    // Centres map to -0.25, 0.25, 0.75, 1.25: the outer two clamp to the border.
    EXPECT_EQ(0xFF000000u, out[0]);
    // Weight 0.25 towards white gives 63.75, rounded to 64 (0x40); weight 0.75 gives 191.25,
    // rounded to 191 (0xBF). Alpha stays 0xFF.
    EXPECT_EQ(0xFF404040u, out[1]);
    EXPECT_EQ(0xFFBFBFBFu, out[2]);
    EXPECT_EQ(0xFFFFFFFFu, out[3]);
}

TEST(Resize, SameSizeIsACopy) {
    std::vector<std::uint32_t> source(12);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1);
    for (ResizeMode mode : {ResizeMode::Nearest, ResizeMode::Linear}) {
        std::vector<std::uint32_t> out(12);
        // Equal sizes copy every pixel exactly in both modes, with no rounding change.
        resize(source.data(), 4, 3, out.data(), 4, 3, mode);
        EXPECT_EQ(source, out);
    }
}

}  // namespace
