/*
 * Checks the picture combiners at two levels. First, the per-pixel rules (alpha blend, dye through
 * an alpha mask, and copy or composite) are checked against independent formulas over whole alpha
 * ranges. Then the geometry of copying, tiling and nine-slice drawing is checked: frame strips,
 * source rectangles, clips, a non-zero target origin, per-patch transparency masks and copies that
 * overlap within one picture. Sources are mostly coordinate-coded, so each target pixel shows
 * which source pixel it came from.
 */
#include "vm/uia/PictureCombiner.h"

#include "vm/uia/ImageKernels.h"
#include "vm/uia/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using VM::GP::Rect;
using VM::UIA::Picture;
using VM::UIA::PictureCombiner;
namespace F = VM::UIA::PictureCombinerFunctors;

// Sets the fields one by one in left, top, right, bottom order.
Rect rect(int l, int t, int r, int b) {
    Rect x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    return x;
}

// A failed ASSERT inside a helper returns only from the helper, so the calling test keeps running
// with an unsized picture.
void make(Picture& p, int w, int h, std::uint32_t value) {
    ASSERT_TRUE(p.resize(w, h, true));
    p.fill(value);
}

// Shifts 0, 8 and 16 select the three colour bytes; alpha sits at 24 and is handled separately by
// the callers.
unsigned channel(std::uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Independent forms of the per-pixel rules, with plain truncating division.
std::uint32_t expectedBlend(std::uint32_t s, std::uint32_t d) {
    // The mix weight is the product of both alphas over 255. With source alpha 128 on an opaque
    // target, w = 128; with target alpha 0, w = 0, so the target colour stays. The target's alpha
    // is always kept.
    const unsigned w = (s >> 24) * (d >> 24) / 255;
    std::uint32_t out = d & 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= (channel(s, shift) * w + channel(d, shift) * (255 - w)) / 255 << shift;
    return out;
}

std::uint32_t expectedDye(std::uint32_t dye, unsigned maskAlpha, std::uint32_t d) {
    // The dye's strength is mask alpha times dye alpha over 255. The mask's own colour never
    // enters, and the target keeps its alpha.
    const unsigned t = maskAlpha * (dye >> 24) / 255;
    std::uint32_t out = d & 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= (channel(dye, shift) * t + channel(d, shift) * (255 - t)) / 255 << shift;
    return out;
}

// div255 must equal plain truncating division for every product of two bytes, 0 through 255 * 255
// = 65025.
TEST(Div255, RoundsDownOverTheWholeProductRange) {
    EXPECT_EQ(1u, F::div255(255));
    EXPECT_EQ(0u, F::div255(254));
    EXPECT_EQ(255u, F::div255(65025));
    for (unsigned x = 0; x <= 65025; ++x)
        ASSERT_EQ(x / 255, F::div255(x)) << x;
}

// Each of the 256 pixels holds a different source alpha, so one call covers a whole row of source
// alphas for one target alpha.
TEST(BlendUsingAlpha, EverySourceAndDestinationAlpha) {
    const std::uint32_t colours[][2] = {{0xFF0000, 0x0000FF}, {0x123456, 0xFEDCBA}, {0xFFFFFF, 0x000000}};
    Picture source, target;
    make(source, 256, 1, 0);
    make(target, 256, 1, 0);
    for (const auto& pair : colours) {
        for (unsigned da = 0; da < 256; ++da) {
            for (unsigned sa = 0; sa < 256; ++sa) {
                source.pixels()[sa] = pair[0] | sa << 24;
                target.pixels()[sa] = pair[1] | da << 24;
            }
            // Frame 0 and a null source rectangle draw the whole one-row source at (0, 0).
            VM::UIA::blendPicture(target, 0, 0, source, 0, nullptr);
            for (unsigned sa = 0; sa < 256; ++sa)
                ASSERT_EQ(expectedBlend(pair[0] | sa << 24, pair[1] | da << 24), target.pixels()[sa])
                    << sa << " " << da;
        }
    }
}

TEST(BlendUsingAlpha, KnownValues) {
    Picture red, target;
    make(red, 1, 1, 0xFFFF0000);
    make(target, 1, 1, 0x00000000);
    // The target alpha is 0, so the weight is 0 and the transparent target stays all zero even
    // under opaque red.
    VM::UIA::blendPicture(target, 0, 0, red, 0, nullptr);
    EXPECT_EQ(0x00000000u, target.pixels()[0]);
    target.fill(0xFF0000FF);
    VM::UIA::blendPicture(target, 0, 0, red, 0, nullptr);
    // Both alphas are 255, so the weight is 255 and red replaces blue, with alpha taken from the
    // target.
    EXPECT_EQ(0xFFFF0000u, target.pixels()[0]);
}

TEST(DyeUsingAlphaMask, EveryMaskAndDyeAlpha) {
    Picture mask, target;
    make(mask, 256, 1, 0);
    make(target, 256, 1, 0);
    for (unsigned ma = 0; ma < 256; ++ma)
        mask.pixels()[ma] = ma << 24 | 0x123456;  // colour channels are never read
    for (std::uint32_t base : {0x00FF8000u, 0x00102030u}) {
        // Stepping by 3 from 0 still reaches 255 (85 * 3), so both full-strength ends are covered.
        for (unsigned ca = 0; ca < 256; ca += 3) {
            const std::uint32_t dye = base | ca << 24;
            target.fill(0x7F406080);
            // The mask is drawn at its own size with no margins set, so mask pixel ma lands on
            // target pixel ma.
            PictureCombiner<F::DyeUsingAlphaMask>(target, &dye).drawNineSlice(rect(0, 0, 256, 1), mask, 0, nullptr);
            for (unsigned ma = 0; ma < 256; ++ma)
                ASSERT_EQ(expectedDye(dye, ma, 0x7F406080), target.pixels()[ma]) << ma << " " << ca;
        }
    }
}

TEST(CopySource, ChoosesCopyMixOrComposition) {
    const struct {
        bool hasAlpha, opaqueTarget;
        std::uint32_t source, destination, expected;
    } cases[] = {
        {false, false, 0x00123456, 0xFFFFFFFF, 0x00123456},  // plain copy, transparent too
        {true, false, 0x80FF0000, 0x00000000, 0x80800000},   // OVER: colour times its alpha
        {true, false, 0x80FF0000, 0xFF0000FF, 0xFF80007F},
        {true, true, 0x80FF0000, 0xFF0000FF, 0x807F007E},  // (sc*sa + dc*(255-sa)) >> 8, source alpha
        {true, true, 0x00FF0000, 0xFF0000FF, 0xFF0000FF},
        {true, true, 0xFFFF0000, 0x000000FF, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        Picture source, target;
        make(source, 2, 1, c.source);
        make(target, 2, 1, c.destination);
        // These two flags select among the three paths: plain copy, mix into an opaque target, or
        // composition.
        source.setHasAlpha(c.hasAlpha);
        target.setOpaqueTarget(c.opaqueTarget);
        VM::UIA::copyPicture(target, 0, 0, source, 0, nullptr);
        EXPECT_EQ(c.expected, target.pixels()[0]) << std::hex << c.source << " on " << c.destination;
        EXPECT_EQ(c.expected, target.pixels()[1]);
    }
    // The composition path gives the kernel's results for every pair.
    Picture source, target;
    make(source, 256, 1, 0);
    make(target, 256, 1, 0);
    source.setHasAlpha(true);
    for (unsigned da = 0; da < 256; da += 5) {
        for (unsigned sa = 0; sa < 256; ++sa) {
            source.pixels()[sa] = 0x3080C0 | sa << 24;
            target.pixels()[sa] = 0xC08030 | da << 24;
        }
        // The composition path is compared with compositeOverPixel itself, so the kernel, not a
        // formula here, is the reference. Target alphas step by 5.
        VM::UIA::copyPicture(target, 0, 0, source, 0, nullptr);
        for (unsigned sa = 0; sa < 256; ++sa)
            ASSERT_EQ(VM::UIA::ImageKernels::compositeOverPixel(0x3080C0 | sa << 24, 0xC08030 | da << 24),
                      target.pixels()[sa]);
    }
}

// Source whose pixel at (x, y) is 0xFF000000 | y << 8 | x, so copies show where they came from.
void makeCoordinates(Picture& p, int w, int h) {
    // x and y each fill one byte, so coded sources must stay under 256 pixels on each side.
    ASSERT_TRUE(p.resize(w, h, true));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels()[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

// Reads by raw row-major index, ignoring the target's origin and clip.
std::uint32_t targetAt(const Picture& p, int x, int y) { return p.pixels()[y * p.width() + x]; }

// A 2 x 6 strip with three frames has frames 2 rows high. Frame 1 starts at y = 2 (0x200). Frames
// 7 and -1 both give the last frame, at y = 4.
TEST(DrawFrame, FrameIndexIsLimitedAndIgnoredForSinglePictures) {
    Picture strip, target;
    makeCoordinates(strip, 2, 6);
    strip.setFrameCount(3);
    const struct {
        int frame;
        std::uint32_t topLeft;
    } cases[] = {{0, 0xFF000000}, {1, 0xFF000200}, {7, 0xFF000400}, {-1, 0xFF000400}};
    for (const auto& c : cases) {
        make(target, 4, 4, 0);
        VM::UIA::copyPicture(target, 1, 1, strip, c.frame, nullptr);
        EXPECT_EQ(c.topLeft, targetAt(target, 1, 1)) << c.frame;
        // Adding 0x101 steps one pixel in both x and y, so the frame is copied unscaled.
        EXPECT_EQ(c.topLeft + 0x101, targetAt(target, 2, 2)) << c.frame;
        EXPECT_EQ(0u, targetAt(target, 1, 3)) << "one frame high";
    }
    // With one frame, the index 7 is ignored and all 6 rows are drawn, so target (1, 5) holds
    // source (1, 5).
    strip.setFrameCount(1);
    make(target, 4, 8, 0);
    VM::UIA::copyPicture(target, 0, 0, strip, 7, nullptr);
    EXPECT_EQ(0xFF000501u, targetAt(target, 1, 5));
}

TEST(DrawFrame, SourceRectAndClipMoveTheSourcePoint) {
    Picture source, target;
    makeCoordinates(source, 8, 8);
    make(target, 10, 10, 0);
    // The part (2,2)-(6,6), drawn at (1,1), covers target x and y 1..4. The clip starts at (3,4),
    // so only x 3..4 of row 4 survive.
    target.setClip(rect(3, 4, 10, 10));
    const Rect part = rect(2, 2, 6, 6);
    VM::UIA::copyPicture(target, 1, 1, source, 0, &part);
    EXPECT_EQ(0u, targetAt(target, 2, 4));
    EXPECT_EQ(0xFF000504u, targetAt(target, 3, 4));  // (2 + 2, 2 + 3)
    EXPECT_EQ(0xFF000505u, targetAt(target, 4, 4));
    EXPECT_EQ(0u, targetAt(target, 5, 4));
    // A source rectangle starting at the source's width lies wholly outside the picture, so
    // nothing may be drawn.
    const Rect beyond = rect(8, 0, 9, 1);
    make(target, 10, 10, 0);
    VM::UIA::copyPicture(target, 0, 0, source, 0, &beyond);
    EXPECT_EQ(0u, targetAt(target, 0, 0));
}

// A source whose block goes on past its pixels and starts with a filled header,
// so that reading outside the picture shows in what is drawn.
void makeCoordinatesInLargerBlock(Picture& p, int w, int h) {
    // The block is first sized for twice the height and filled, and the header bytes are set to
    // 0xEE. Stray reads past the 8 x 8 pixels would then show as values that no coordinate pixel
    // has.
    ASSERT_TRUE(p.resize(w, 2 * h, true));
    p.fill(0xFFABCDEF);
    std::fill(p.block(), p.block() + Picture::kHeaderSize, 0xEE);
    ASSERT_TRUE(p.resize(w, h, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels()[y * w + x] = 0xFF000000u | static_cast<std::uint32_t>(y) << 8 | static_cast<std::uint32_t>(x);
}

// In each case the region is cut to the source or its frame, and the target position moves by
// whatever was cut from the left or top.
TEST(DrawFrame, SourceRegionIsCutToTheSourceAndItsFrame) {
    const struct {
        const char* name;
        int frames;
        std::uint32_t frame;
        Rect region;
        Rect drawn;            // in the target, drawn at (0, 0)
        int sourceX, sourceY;  // source pixel of the drawn rectangle's top-left
    } cases[] = {
        {"past the right and bottom", 1, 0, rect(4, 4, 16, 16), rect(0, 0, 4, 4), 4, 4},
        {"negative left", 1, 0, rect(-3, 0, 5, 8), rect(3, 0, 8, 8), 0, 0},
        {"negative top", 1, 0, rect(2, -2, 6, 3), rect(0, 2, 4, 5), 2, 0},
        {"all outside", 1, 0, rect(-9, 0, -1, 8), rect(0, 0, 0, 0), 0, 0},
        {"past its frame", 2, 1, rect(0, 2, 8, 10), rect(0, 0, 8, 2), 0, 6},
    };
    for (const auto& c : cases) {
        Picture source, target;
        makeCoordinatesInLargerBlock(source, 8, 8);
        source.setFrameCount(c.frames);
        make(target, 20, 20, 0);
        VM::UIA::copyPicture(target, 0, 0, source, static_cast<int>(c.frame), &c.region);
        // Every target pixel is checked, so any pixel drawn outside the expected rectangle fails
        // too.
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool drawn = x >= c.drawn.left && x < c.drawn.right && y >= c.drawn.top && y < c.drawn.bottom;
                const std::uint32_t expected =
                    drawn ? 0xFF000000u | static_cast<std::uint32_t>(c.sourceY + y - c.drawn.top) << 8 |
                                static_cast<std::uint32_t>(c.sourceX + x - c.drawn.left)
                          : 0u;
                ASSERT_EQ(expected, targetAt(target, x, y)) << c.name << " at " << x << ", " << y;
            }
        }
    }
}

TEST(Tile, PhaseFollowsTheClip) {
    Picture source, target;
    makeCoordinates(source, 4, 4);
    make(target, 20, 3, 0);
    // The clip removes x 0..4 and row 0, so only part of the tiled area is written.
    target.setClip(rect(5, 1, 20, 3));
    // A 4 x 2 patch from the source's top-left is tiled over (0,0)-(20,3).
    PictureCombiner<F::CopySource>(target).tile(0, 0, 20, 3, source, 0, 0, 4, 2);
    EXPECT_EQ(0u, targetAt(target, 4, 1));
    // Phase is measured from the tile area's origin: x 5 mod 4 = 1 and y 1 mod 2 = 1, so source
    // (1, 1).
    EXPECT_EQ(0xFF000101u, targetAt(target, 5, 1));  // tile column 1, tile row 1
    // At x = 7, y = 2 the phase is column 3, row 0, and x = 8 starts the next tile at column 0.
    EXPECT_EQ(0xFF000003u, targetAt(target, 7, 2));  // next tile row starts at 0
    EXPECT_EQ(0xFF000000u, targetAt(target, 8, 2));
    EXPECT_EQ(0u, targetAt(target, 5, 0));
}

// Which source patch each target pixel came from: 'a'..'i' for the 3 x 3 grid, '.' untouched.
std::vector<std::string> patches(const Picture& p, int left, int top, int centreW, int centreH) {
    std::vector<std::string> rows;
    for (int y = 0; y < p.height(); ++y) {
        std::string row;
        for (int x = 0; x < p.width(); ++x) {
            const std::uint32_t v = targetAt(p, x, y);
            if (!v) {
                row += '.';
                continue;
            }
            const int sx = v & 0xFF, sy = (v >> 8) & 0xFF;
            const int column = sx < left ? 0 : sx < left + centreW ? 1 : 2;
            const int band = sy < top ? 0 : sy < top + centreH ? 1 : 2;
            row += static_cast<char>('a' + 3 * band + column);
        }
        rows.push_back(row);
    }
    return rows;
}

// A 30 x 30 source with 10-pixel margins on all sides is drawn into 100 x 50. The corners stay 10
// x 10, and the edges and centre fill the rest.
TEST(NineSlice, PatchSizesInALargerDestination) {
    Picture source, target;
    makeCoordinates(source, 30, 30);
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    for (auto setter :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (source.*setter)(10);
    make(target, 100, 50, 0);
    VM::UIA::copyPictureNineSlice(target, rect(0, 0, 100, 50), source, 0, nullptr);
    const auto grid = patches(target, 10, 10, 10, 10);
    auto count = [&grid](char c, int y0, int y1, int x0, int x1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (grid[y][x] != c)
                    return false;
        return true;
    };
    EXPECT_TRUE(count('a', 0, 10, 0, 10));
    EXPECT_TRUE(count('b', 0, 10, 10, 90));
    EXPECT_TRUE(count('c', 0, 10, 90, 100));
    EXPECT_TRUE(count('d', 10, 40, 0, 10));
    EXPECT_TRUE(count('e', 10, 40, 10, 90));
    EXPECT_TRUE(count('f', 10, 40, 90, 100));
    EXPECT_TRUE(count('g', 40, 50, 0, 10));
    EXPECT_TRUE(count('h', 40, 50, 10, 90));
    EXPECT_TRUE(count('i', 40, 50, 90, 100));
    // Corners 1:1, edges and centre repeat the 10-pixel patches.
    EXPECT_EQ(0xFF000000u, targetAt(target, 0, 0));
    // The bottom-right target pixel maps to source (29, 29), so the corner is drawn 1:1.
    EXPECT_EQ(0xFF001D1Du, targetAt(target, 99, 49));
    EXPECT_EQ(0xFF000A0Au, targetAt(target, 10, 10));
    EXPECT_EQ(0xFF000A0Au, targetAt(target, 20, 20));
    // The centre repeats with period 10: x 25 gives (25 - 10) mod 10 + 10 = 15 (0x0F), and y 21
    // gives 11 (0x0B).
    EXPECT_EQ(0xFF000B0Fu, targetAt(target, 25, 21));
}

// A destination the source's size, here (5,5)-(35,35) for 30 x 30, must reproduce the source
// exactly, offset by (5, 5).
TEST(NineSlice, SameSizeDrawsTheFrameOnce) {
    Picture source, target;
    makeCoordinates(source, 30, 30);
    source.setFixedLeftRight(true);
    source.setFixedLeft(10);
    source.setFixedRight(10);
    make(target, 40, 40, 0);
    VM::UIA::copyPictureNineSlice(target, rect(5, 5, 35, 35), source, 0, nullptr);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(source.pixels()[y * 30 + x], targetAt(target, x + 5, y + 5));
}

// The clip and destination intersect at (20,25)-(35,40), and each drawn pixel comes from source (x
// - 5, y - 10).
TEST(NineSlice, SameSizeWithASameSizeClipDrawsAtTheDestinationClipped) {
    Picture source, target;
    makeCoordinates(source, 30, 30);
    source.setFixedLeftRight(true);
    source.setFixedLeft(10);
    source.setFixedRight(10);
    make(target, 60, 60, 0);
    const Rect clip = rect(20, 25, 50, 55);
    VM::UIA::copyPictureNineSlice(target, rect(5, 10, 35, 40), source, 0, &clip);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool drawn = x >= 20 && x < 35 && y >= 25 && y < 40;
            ASSERT_EQ(drawn ? source.pixels()[(y - 10) * 30 + (x - 5)] : 0u, targetAt(target, x, y)) << x << ", " << y;
        }
    }
}

// With only top and bottom margins, the whole width is the centre column. The 2-row centre band
// fills the middle 4 target rows, and each band repeats across.
TEST(NineSlice, TopAndBottomBandsOnlyRepeatAcross) {
    Picture source, target;
    makeCoordinates(source, 4, 6);
    source.setFixedTopBottom(true);
    source.setFixedTop(2);
    source.setFixedBottom(2);
    make(target, 10, 8, 0);
    VM::UIA::copyPictureNineSlice(target, rect(0, 0, 10, 8), source, 0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"bbbbbbbbbb", "bbbbbbbbbb", "eeeeeeeeee", "eeeeeeeeee", "eeeeeeeeee",
                                        "eeeeeeeeee", "hhhhhhhhhh", "hhhhhhhhhh"}),
              patches(target, 0, 2, 4, 2));
    // Target x 5 is 5 mod 4 = 1 along the 4-wide source, so it holds source column 1.
    EXPECT_EQ(0xFF000001u, targetAt(target, 5, 0));  // repeated across from column 0
}

TEST(NineSlice, MaskSkipsTransparentPatchesAndClipLimits) {
    Picture source, target;
    makeCoordinates(source, 3, 3);
    // Index 4 is the centre of the 3 x 3 picture, which with 1-pixel margins is exactly the centre
    // patch.
    source.pixels()[4] = 0;  // transparent centre
    source.setHasAlpha(true);
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    for (auto setter :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (source.*setter)(1);
    source.computePatchMasks();
    // Patch bit index is band * 3 + column, so the centre patch is bit 4, the only transparent
    // patch.
    ASSERT_EQ(std::vector<std::int32_t>{1 << 4}, source.patchMasks());
    make(target, 6, 5, 0x11111111);
    const Rect clip = rect(0, 0, 5, 5);
    VM::UIA::copyPictureNineSlice(target, rect(0, 0, 6, 5), source, 0, &clip);
    // A patch flagged transparent is not drawn at all, so the target's fill survives instead of
    // being overwritten with zero.
    EXPECT_EQ(0x11111111u, targetAt(target, 2, 2));  // centre skipped, not copied as transparent
    EXPECT_EQ(0xFF000001u, targetAt(target, 1, 0));
    EXPECT_EQ(0x11111111u, targetAt(target, 5, 0));  // right column outside the clip
    // The clip passed to the call must not be left set on the target afterwards.
    EXPECT_FALSE(target.clipActive());
}

TEST(NineSlice, NegativeMarginDrawsNothing) {
    Picture source, target;
    makeCoordinates(source, 4, 4);
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    source.setFixedTop(1);
    source.setFixedBottom(1);
    source.setFixedRight(1);
    // A negative left margin makes the call draw nothing, so all 100 pixels keep their fill.
    source.setFixedLeft(-2);
    make(target, 10, 10, 0x11111111);
    VM::UIA::copyPictureNineSlice(target, rect(0, 0, 10, 10), source, 0, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(0x11111111u, target.pixels()[i]) << i;
}

TEST(NineSlice, WithoutMarginsTheFrameIsDrawnWholeInsideTheClip) {
    Picture source, target;
    makeCoordinates(source, 4, 4);
    make(target, 8, 8, 0);
    const Rect clip = rect(0, 0, 3, 8);
    // No margins are set, so the whole 4 x 4 source is drawn from (1,1) and the destination's 1 x
    // 1 size does not cut it.
    VM::UIA::copyPictureNineSlice(target, rect(1, 1, 2, 2), source, 0, &clip);
    EXPECT_EQ(0xFF000101u, targetAt(target, 2, 2));  // not cut to the 1 x 1 destination
    EXPECT_EQ(0u, targetAt(target, 3, 1));           // but cut to the clip
}

// Rows of the target: the source pixel each one came from as "x,y" cells, '.' where
// the target kept its own value.
std::vector<std::string> origins(const Picture& p, std::uint32_t background) {
    std::vector<std::string> rows;
    for (int y = 0; y < p.height(); ++y) {
        std::string row;
        for (int x = 0; x < p.width(); ++x) {
            const std::uint32_t v = targetAt(p, x, y);
            row +=
                v == background ? std::string(" . ") : " " + std::to_string(v & 0xFF) + std::to_string((v >> 8) & 0xFF);
        }
        rows.push_back(row);
    }
    return rows;
}

// A strip of three 3 x 3 frames with 1-pixel margins; each frame has its own
// transparent patches, and drawing a frame skips exactly that frame's.
TEST(NineSlice, EachFrameOfAStripUsesItsOwnMask) {
    Picture strip;
    // Three frames of 3 rows each. The zeroed pixels are (1,4), the centre of frame 1, and (0,6)
    // and (2,8), the top-left and bottom-right corners of frame 2.
    makeCoordinates(strip, 3, 9);
    strip.setFrameCount(3);
    strip.setHasAlpha(true);
    strip.setFixedTopBottom(true);
    strip.setFixedLeftRight(true);
    for (auto setter :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (strip.*setter)(1);
    strip.pixels()[4 * 3 + 1] = 0;  // frame 1: the centre
    strip.pixels()[6 * 3 + 0] = 0;  // frame 2: top-left corner
    strip.pixels()[8 * 3 + 2] = 0;  // and bottom-right corner
    strip.computePatchMasks();
    // The masks list one entry per frame: none transparent, the centre (bit 4), and corners 0 and
    // 8.
    ASSERT_EQ((std::vector<std::int32_t>{0, 1 << 4, 1 << 0 | 1 << 8}), strip.patchMasks());

    const struct {
        int frame;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {" 00 10 10 10 20", " 01 11 11 11 21", " 01 11 11 11 21", " 02 12 12 12 22"}},
        {1, {" 03 13 13 13 23", " 04 .  .  .  24", " 04 .  .  .  24", " 05 15 15 15 25"}},
        {2, {" .  16 16 16 26", " 07 17 17 17 27", " 07 17 17 17 27", " 08 18 18 18 . "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        Picture target;
        make(target, 5, 4, 0x11111111);
        // In a 5 x 4 target, the corners are 1:1, the centre column repeats three times and the
        // centre row twice. Frame 1 draws from source rows 3..5.
        VM::UIA::copyPictureNineSlice(target, rect(0, 0, 5, 4), strip, c.frame, nullptr);
        EXPECT_EQ(c.expected, origins(target, 0x11111111));
    }
}

// The target's origin moves every combiner's drawing; its clip is origin-relative.
TEST(Combiners, DrawIntoATargetWhoseOriginIsNotZero) {
    Picture source;
    makeCoordinates(source, 2, 2);
    const Rect clip = rect(0, 0, 2, 2);
    const struct {
        const char* name;
        const Rect* clip;
        bool nineSlice;
        std::vector<std::string> expected;
    } cases[] = {
        {"copy at (1, 1)",
         nullptr,
         false,
         {" .  .  .  .  .  . ", " .  .  .  .  .  . ", " .  .  .  .  .  . ", " .  .  .  .  00 10",
          " .  .  .  .  01 11"}},
        {"copy inside an origin-relative clip",
         &clip,
         false,
         {" .  .  .  .  .  . ", " .  .  .  .  .  . ", " .  .  .  .  .  . ", " .  .  .  .  00 . ",
          " .  .  .  .  .  . "}},
        {"nine-slice over (0, 0)-(3, 3), top and left margins 1",
         nullptr,
         true,
         {" .  .  .  .  .  . ", " .  .  .  .  .  . ", " .  .  .  00 10 10", " .  .  .  01 11 11",
          " .  .  .  01 11 11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture target;
        make(target, 6, 5, 0);
        // Origin (3,2) moves the copy at (1,1) to raw (4,3). The clip (0,0)-(2,2) becomes raw
        // (3,2)-(5,4), so only (4,3) is drawn.
        target.setOrigin(VM::GP::Point{3, 2});
        if (c.clip)
            target.setClip(*c.clip);
        if (c.nineSlice) {
            Picture framed;
            makeCoordinates(framed, 2, 2);
            framed.setFixedTopBottom(true);
            framed.setFixedLeftRight(true);
            framed.setFixedTop(1);
            framed.setFixedLeft(1);
            // Only top and left margins are set, so the 2 x 2 source gives corner (0,0), top edge
            // (1,0), left edge (0,1) and centre (1,1). These fill raw (3,2)-(6,5).
            VM::UIA::copyPictureNineSlice(target, rect(0, 0, 3, 3), framed, 0, nullptr);
        } else {
            VM::UIA::copyPicture(target, 1, 1, source, 0, nullptr);
        }
        EXPECT_EQ(c.expected, origins(target, 0));
        // The calls must leave the target's origin as it was set.
        EXPECT_EQ(3, target.origin().x);
        EXPECT_EQ(2, target.origin().y);
    }
}

// Copying part of a picture onto itself reads every source pixel before it is overwritten.
TEST(CopySource, OverlappingCopyWithinOnePicture) {
    const struct {
        const char* name;
        bool hasAlpha;
        int width, height, x, y;
        Rect part;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"rows down by one", false, 1, 4, 0, 1, rect(0, 0, 1, 3), {0xFF000000, 0xFF000000, 0xFF000100, 0xFF000200}},
        {"rows up by one", false, 1, 4, 0, 0, rect(0, 1, 1, 4), {0xFF000100, 0xFF000200, 0xFF000300, 0xFF000300}},
        {"columns right by one", false, 4, 1, 1, 0, rect(0, 0, 3, 1), {0xFF000000, 0xFF000000, 0xFF000001, 0xFF000002}},
        {"columns right by one, composed",
         true,
         4,
         1,
         1,
         0,
         rect(0, 0, 3, 1),
         {0xFF000000, 0xFF000000, 0xFF000001, 0xFF000002}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        makeCoordinates(p, c.width, c.height);
        p.setHasAlpha(c.hasAlpha);
        VM::UIA::copyPicture(p, c.x, c.y, p, 0, &c.part);
        EXPECT_EQ(c.expected, std::vector<std::uint32_t>(p.pixels(), p.pixels() + c.width * c.height));
    }
}

}  // namespace
