// The canvas and the paint context as pixel tables, at scale 1 and at other scales.
#include "WidgetTestSupport.h"

#include "vm/gp/Region.h"
#include "vm/uia/Font.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/Edge.h"
#include "vm/vwl/LazyPicture.h"
#include "vm/vwl/PaintContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace VM::VWL {
namespace {

using Testing::pixelAt;
using Testing::samePixels;
using Testing::VwlFixture;

// Opaque ARGB colours, compared directly with the canvas pixels.
constexpr std::uint32_t Red = 0xFFFF0000;
constexpr std::uint32_t Blue = 0xFF0000FF;

// A canvas of the given logical size at the given scale, cleared to 0.
std::unique_ptr<BackgroundDrawingCanvas> makeCanvas(int width, int height, float scale = 1.0f) {
    // The scale is set before the resize, so the picture is allocated in pixels, that is the
    // logical size times the scale.
    auto canvas = std::make_unique<BackgroundDrawingCanvas>();
    canvas->setScale(scale);
    canvas->resize({width, height});
    return canvas;
}

// Bounds of the pixels whose alpha is not 0.
GP::Rect inkBounds(const UIA::Picture& picture) {
    // Starts inverted (left and top at the picture's size, right and bottom at 0), so the first
    // inked pixel sets all four bounds. With no ink the box stays inverted and an empty Rect is
    // returned; one pixel at (12, 2) gives {12, 2, 13, 3}.
    GP::Rect ink{picture.width(), picture.height(), 0, 0};
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (pixelAt(picture, x, y) >> 24) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink.isEmpty() ? GP::Rect{} : ink;
}

std::unique_ptr<UIA::Picture> solidPicture(int width, int height, std::uint32_t colour) {
    auto picture = std::make_unique<UIA::Picture>();
    picture->resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), true);
    picture->fill(colour);
    return picture;
}

using CanvasTest = VwlFixture;

TEST_F(CanvasTest, PointsRectanglesAndSizesScaleByTheRules) {
    auto canvas = makeCanvas(10, 10, 1.5f);
    // At 1.5, points 1 to 3 become pixels 1.5 to 4.5. The edges are widened outward to whole
    // pixels, giving 1 to 5.
    EXPECT_EQ((GP::Rect{1, 1, 5, 5}), canvas->scaleRect({1, 1, 3, 3})) << "partly covered pixels are kept";
    EXPECT_EQ((GP::Point{2, 2}), canvas->scalePoint({1, 1}));
    EXPECT_EQ((GP::Size{15, 15}), canvas->scaleSize({10, 10}));
    EXPECT_EQ(15, canvas->picture()->width());
    // 3 points at 1.5 is 4.5 pixels, stored as a picture origin of 5; read back in points it gives
    // 3 again.
    canvas->setOrigin({3, 3});
    EXPECT_EQ((GP::Point{3, 3}), canvas->origin()) << "offset 5, 5 read back in points";
    EXPECT_EQ((GP::Point{5, 5}), canvas->picture()->origin());
    canvas->resetOrigin();
    EXPECT_EQ((GP::Point{0, 0}), canvas->origin());
}

TEST_F(CanvasTest, OnlyANewScaleOrSizeClearsThePixels) {
    auto canvas = makeCanvas(8, 8);
    canvas->fill(Red);
    // The same scale and size as before leave the picture alone, while a new scale or size
    // reallocates it cleared.
    canvas->setScale(1.0f);
    canvas->resize({8, 8});
    EXPECT_EQ(Red, pixelAt(*canvas->picture(), 7, 7)) << "the same scale and size keep the pixels";
    canvas->setScale(2.0f);
    EXPECT_EQ(16, canvas->picture()->width());
    EXPECT_EQ(0u, pixelAt(*canvas->picture(), 15, 15));
    canvas->fill(Red);
    // A new size at scale 2 gives 4 × 2 = 8 pixels wide, and the earlier red fill is gone.
    canvas->resize({4, 8});
    EXPECT_EQ(8, canvas->picture()->width());
    EXPECT_EQ(0u, pixelAt(*canvas->picture(), 0, 0));
}

// Each call is repeated on a plain picture; at scale 1 the canvas must match it pixel for pixel,
// including the antialiased line.
TEST_F(CanvasTest, LinesAtScaleOneAreThePicturesOwnPrimitives) {
    auto canvas = makeCanvas(40, 40);
    UIA::Picture reference;
    reference.resize(40, 40, true);
    reference.fill(0);
    canvas->drawLine({2, 3}, {30, 17}, Red);
    reference.drawLine(2, 3, 30, 17, Red);
    canvas->drawHorizontalLine({1, 30}, 20, Blue);
    reference.drawHorizontalLine(1, 30, 20, Blue);
    canvas->drawVerticalLine({35, 2}, 25, Blue);
    reference.drawVerticalLine(35, 2, 25, Blue);
    canvas->drawLineAntialiased(0.5f, 38.0f, 39.0f, 20.5f, 0x80FF8000);
    reference.drawLineAntialiased(0.5f, 38.0f, 39.0f, 20.5f, 0x80FF8000);
    EXPECT_TRUE(samePixels(reference, *canvas->picture()));
}

TEST_F(CanvasTest, LinesAtOtherScalesAreStrokesOfTheScaleAsWidth) {
    auto canvas = makeCanvas(30, 30, 2.0f);
    canvas->drawVerticalLine({10, 10}, 5, Red);
    const UIA::Picture& p = *canvas->picture();
    // At scale 2, point (10, 10) with length 5 is pixel x 20 from y 20 to 30. A stroke 2 wide
    // centred on x 20 covers columns 19 and 20.
    EXPECT_EQ((GP::Rect{19, 20, 21, 30}), inkBounds(p)) << "from (20, 20) to (20, 30), 2 wide, butt caps";
    for (int y = 20; y < 30; ++y) {
        EXPECT_EQ(Red, pixelAt(p, 19, y)) << y;
        EXPECT_EQ(Red, pixelAt(p, 20, y)) << y;
    }

    canvas = makeCanvas(30, 30, 2.0f);
    canvas->drawHorizontalLine({2, 4}, 10, Blue);
    // Point (2, 4) with length 10 becomes pixels 4 to 24 on row 8; the 2-wide stroke covers rows 7
    // and 8.
    EXPECT_EQ((GP::Rect{4, 7, 24, 9}), inkBounds(*canvas->picture()));

    // A translucent colour is composited over what is there.
    canvas = makeCanvas(30, 30, 2.0f);
    canvas->fill(0xFF000000);
    canvas->drawLine({2, 2}, {2, 12}, 0x80FF0000);
    // The line at point x 2 covers pixel columns 3 and 4. Half-alpha red over opaque black leaves
    // alpha at 0xFF and red near 0x80.
    const std::uint32_t mixed = pixelAt(*canvas->picture(), 4, 10);
    EXPECT_EQ(0xFFu, mixed >> 24);
    EXPECT_NEAR(0x80, static_cast<int>((mixed >> 16) & 0xFF), 2);

    // The stroke stays inside the active clip, as the one-pixel lines do.
    canvas = makeCanvas(30, 30, 2.0f);
    // The clip {0, 0, 10, 12} is pixels 0 to 20 by 0 to 24. The line at point x 5 (columns 9 and
    // 10) is cut at row 24 instead of running to 40.
    canvas->setClip({0, 0, 10, 12});
    canvas->drawVerticalLine({5, 0}, 20, Red);
    canvas->resetClip();
    EXPECT_EQ((GP::Rect{9, 0, 11, 24}), inkBounds(*canvas->picture()));

    canvas = makeCanvas(30, 30, 2.0f);
    canvas->drawLine({4, 4}, {4, 4}, Red);
    EXPECT_TRUE(inkBounds(*canvas->picture()).isEmpty()) << "a line of no length draws nothing";
}

TEST_F(CanvasTest, RectanglesScaleButFramesStayOnePixelWide) {
    auto canvas = makeCanvas(12, 12, 2.0f);
    // The rectangle is scaled to 20 pixels, but its frame is one pixel thick: (19, 0) is red,
    // while (1, 1) just inside stays clear.
    canvas->drawRect({0, 0, 10, 10}, Red);
    const UIA::Picture& p = *canvas->picture();
    EXPECT_EQ((GP::Rect{0, 0, 20, 20}), inkBounds(p));
    EXPECT_EQ(Red, pixelAt(p, 19, 0));
    EXPECT_EQ(0u, pixelAt(p, 1, 1));
    // {1, 1, 2, 2} scales to pixels 2 to 4, so (3, 3) is filled and (4, 4) is not.
    canvas->fillRect({1, 1, 2, 2}, Blue);
    EXPECT_EQ(Blue, pixelAt(p, 2, 2));
    EXPECT_EQ(Blue, pixelAt(p, 3, 3));
    EXPECT_EQ(0u, pixelAt(p, 4, 4));
    // Pixels 10 to 12 take the value exactly, translucent alpha included, with no blending over
    // the cleared 0.
    canvas->setRectPixels({5, 5, 6, 6}, 0x12345678);
    EXPECT_EQ(0x12345678u, pixelAt(p, 11, 11));
}

TEST_F(CanvasTest, PicturesNineSlicesAndDyes) {
    auto canvas = makeCanvas(40, 40, 2.0f);
    auto tile = solidPicture(3, 3, Blue);
    // The point scales to (10, 10) but the 3 by 3 picture is copied at its own size, giving ink
    // bounds 10 to 13.
    canvas->drawPicture({5, 5}, tile.get(), 0, nullptr, false);
    EXPECT_EQ((GP::Rect{10, 10, 13, 13}), inkBounds(*canvas->picture())) << "the point scales, the picture does not";

    // A nine-slice: corners of 2 pixels kept, the rest stretched over the destination.
    canvas = makeCanvas(40, 40);
    // A 6 by 6 red picture with a 2 by 2 blue centre at rows and columns 2 and 3.
    auto framed = solidPicture(6, 6, Red);
    for (int i = 2; i < 4; ++i)
        for (int j = 2; j < 4; ++j)
            framed->pixels()[i * 6 + j] = Blue;
    framed->setFixedTop(2);
    framed->setFixedBottom(2);
    framed->setFixedLeft(2);
    framed->setFixedRight(2);
    framed->setFixedTopBottom(true);
    framed->setFixedLeftRight(true);
    framed->computePatchMasks();
    // The destination is 20 by 10 at (4, 4). The red corners stay at its edges, and the blue
    // centre patch is stretched over the middle, so (14, 9) is blue.
    canvas->drawPictureNineSlice({4, 4, 24, 14}, framed.get(), 0, nullptr, false);
    const UIA::Picture& p = *canvas->picture();
    EXPECT_EQ((GP::Rect{4, 4, 24, 14}), inkBounds(p));
    EXPECT_EQ(Red, pixelAt(p, 4, 4));
    EXPECT_EQ(Red, pixelAt(p, 23, 13));
    EXPECT_EQ(Blue, pixelAt(p, 14, 9)) << "the centre patch fills the middle";

    // A dye paints the colour through the mask's alpha; the target keeps its own.
    canvas = makeCanvas(20, 20);
    canvas->fill(0xFF000000);
    auto mask = solidPicture(4, 4, 0xFF000000);
    // The no-op deleter gives the lambda's shared_ptr no ownership; the unique_ptr mask stays the
    // owner. The scale argument is ignored.
    LazyPicture lazyMask(
        [&](float) { return std::shared_ptr<const UIA::Picture>(mask.get(), [](const UIA::Picture*) {}); });
    // The 4 by 4 destination matches the mask's size, so exactly pixels 2 to 6 turn red. The
    // opaque black around them is kept.
    canvas->dyeLazyPicture({2, 2, 6, 6}, Red, lazyMask, 0, nullptr);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            ASSERT_EQ(inside ? Red : 0xFF000000u, pixelAt(*canvas->picture(), x, y)) << x << "," << y;
        }

    canvas = makeCanvas(20, 20);
    // A default LazyPicture holds no picture; drawing and dyeing with it must leave the canvas
    // cleared.
    LazyPicture nothing;
    canvas->drawLazyPicture({0, 0}, nothing, 0, nullptr, true);
    canvas->dyeLazyPicture({2, 2, 6, 6}, Red, nothing, 0, nullptr);
    EXPECT_TRUE(inkBounds(*canvas->picture()).isEmpty()) << "a lazy picture without picture draws nothing";
}

TEST_F(CanvasTest, TextIsAlignedInItsBoxAndRotatedTextReadsUpwards) {
    UIA::Font font(defaultFontDescription());
    struct Case {
        int alignment;
        bool inkLeft;
    };
    for (const Case& c : {Case{Edge::Left, true}, Case{Edge::Right, false}}) {
        auto canvas = makeCanvas(200, 30);
        // The explicit length of 9 keeps the NUL and "hidden" in the string, so the test checks
        // that drawing stops at the NUL rather than at the string's end.
        canvas->drawText(std::string("Q7\0hidden", 9), {0, 0, 200, 30}, font, 0xFF000000, c.alignment, false);
        const GP::Rect ink = inkBounds(*canvas->picture());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_LT(ink.width(), 40) << "only the text before the NUL is drawn";
        // In a 200-wide box, left-aligned ink ends before x 100 and right-aligned ink ends after
        // it.
        EXPECT_EQ(c.inkLeft, ink.right < 100) << c.alignment;
    }

    // At scale 2 the box and the glyphs grow together.
    auto small = makeCanvas(100, 30);
    small->drawText("Q7", {0, 0, 100, 30}, font, 0xFF000000, Edge::Left, false);
    auto large = makeCanvas(100, 30, 2.0f);
    large->drawText("Q7", {0, 0, 100, 30}, font, 0xFF000000, Edge::Left, false);
    // At scale 2 the ink is about twice as wide, within 3 pixels.
    EXPECT_NEAR(2 * inkBounds(*small->picture()).width(), inkBounds(*large->picture()).width(), 3);
    // Puts the font back to scale 1 before the rotated case, which is drawn on a canvas of scale
    // 1.
    font.setScale(1.0f);

    // A box 20 wide and 100 high: the text runs up the box, from its bottom (left flag).
    auto canvas = makeCanvas(40, 120);
    // The final true asks for rotated text in a box 20 wide and 100 high.
    canvas->drawText("Updater", {10, 10, 30, 110}, font, 0xFF000000, Edge::Left, true);
    const GP::Rect ink = inkBounds(*canvas->picture());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 2 * ink.width()) << "laid out on a 100 x 20 scratch picture, turned";
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 30);
    EXPECT_GT(ink.bottom, 80) << "it starts at the bottom";
}

// At 1.25 a picture of 629 points is 786 pixels wide, but a rectangle
// touching its right edge rounds out to 787: every row of a clear would
// spill one pixel into the next row, and the last row past the picture.
TEST_F(CanvasTest, RectanglesAtFractionalScalesStayInsideThePicture) {
    // The same rectangle, touching the picture's right edge, is passed through each rectangle
    // operation in turn.
    struct Case {
        const char* name;
        std::function<void(BackgroundDrawingCanvas&)> draw;
    };
    const Case cases[] = {
        {"setRectPixels",
         [](BackgroundDrawingCanvas& c) {
             c.setRectPixels({0, 0, 629, 40}, 0);
         }},
        {"fillRect",
         [](BackgroundDrawingCanvas& c) {
             c.fillRect({0, 0, 629, 40}, Red);
         }},
        {"invertRect",
         [](BackgroundDrawingCanvas& c) {
             c.invertRect({0, 0, 629, 40});
         }},
        {"drawRect",
         [](BackgroundDrawingCanvas& c) {
             c.drawRect({0, 0, 629, 40}, Red);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 629 × 1.25 = 786.25 gives 786 pixels, and 101 × 1.25 gives 126. A rectangle 40 high
        // covers rows 0 to 49.
        auto canvas = makeCanvas(629, 101, 1.25f);
        const UIA::Picture& p = *canvas->picture();
        ASSERT_EQ(786, p.width());
        ASSERT_EQ(126, p.height());
        canvas->fill(Blue);
        c.draw(*canvas);
        // A spill from row 49's right edge would wrap into (0, 50), so that pixel must stay blue.
        EXPECT_EQ(Blue, pixelAt(p, 0, 50)) << "the row below the rectangle is untouched";
        EXPECT_EQ(Blue, pixelAt(p, 0, 51));
        EXPECT_NE(Blue, pixelAt(p, 785, 0)) << "the rectangle reaches the picture's edge";
    }
    auto whole = makeCanvas(629, 101, 1.25f);
    whole->fill(Blue);
    // Clears rows 0 to 125 across the full width; no pixel may stay blue and nothing may be
    // written past the last row.
    whole->setRectPixels({0, 0, 629, 101}, 0);
    EXPECT_TRUE(inkBounds(*whole->picture()).isEmpty()) << "the pane's clear of a whole window";
}

// Points are drawing coordinates: the picture's origin moves them, and only
// what lands in the picture is written.
TEST_F(CanvasTest, SinglePixelsAndRotatedTextHonourTheOrigin) {
    auto canvas = makeCanvas(20, 20);
    canvas->setOrigin({15, 0});
    // With the origin at 15, point x 10 lands on pixel 25, past the 20-pixel picture, so nothing
    // is written.
    canvas->blendPixel({10, 5}, Red);
    EXPECT_TRUE(inkBounds(*canvas->picture()).isEmpty()) << "15 + 10 is past the picture's right edge";
    // -3 + 15 = 12, giving the single pixel {12, 2, 13, 3}.
    canvas->blendPixel({-3, 2}, Red);
    EXPECT_EQ((GP::Rect{12, 2, 13, 3}), inkBounds(*canvas->picture())) << "inside once the origin is added";

    // Rotated text in a box that runs past the right edge once moved.
    UIA::Font font(defaultFontDescription());
    canvas = makeCanvas(40, 60);
    canvas->setOrigin({20, 0});
    // The box's x range 10 to 30 moves to pixels 30 to 50. Only pixels 30 to 40 exist, and the
    // text must not wrap into the start of the next row.
    canvas->drawText("Updater", {10, 0, 30, 60}, font, 0xFF000000, Edge::Left, true);
    const GP::Rect ink = inkBounds(*canvas->picture());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left, 30) << "nothing wraps into the next row";
    EXPECT_LE(ink.right, 40);
}

TEST_F(CanvasTest, PaintContextDrawsOncePerRectangleOfTheRegionWithinTheWidgetClip) {
    for (float scale : {1.0f, 2.0f}) {
        auto canvas = makeCanvas(40, 40, scale);
        GP::Region region;
        region.addRect({0, 0, 10, 10});
        region.addRect({20, 20, 30, 30});
        // The region cut by this clip leaves {5, 5, 10, 10} and {20, 20, 25, 30}, in points.
        const GP::Rect widgetClip{5, 5, 25, 40};
        PaintContext context(*canvas, region, widgetClip);
        // The origin is set after the context is made; the fill rectangle is big enough to cover
        // every clip rectangle anyway.
        canvas->setOrigin({5, 5});
        // A frame colour of 0 has zero alpha, so only the fill is drawn.
        context.fillAndFrame({0, 0, 100, 100}, Red, 0);
        // A stroke through the clip rectangles stays inside them too.
        context.forEachClip({0, 0, 100, 100}, [&](const GP::Rect& clip) {
            canvas->setClip(clip);
            canvas->drawLine({0, 0}, {0, 30}, Blue);
            canvas->resetClip();
        });
        canvas->resetOrigin();
        const UIA::Picture& p = *canvas->picture();
        const int s = static_cast<int>(scale);
        for (int y = 0; y < 40 * s; ++y)
            for (int x = 0; x < 40 * s; ++x) {
                // Each pixel is mapped back to points, so one set of expectations serves both
                // scales.
                const int px = x / s, py = y / s;
                const bool inRegion = (px < 10 && py < 10) || (px >= 20 && px < 30 && py >= 20 && py < 30);
                const bool inClip = px >= 5 && px < 25 && py >= 5;
                if (!(inRegion && inClip))
                    ASSERT_EQ(0u, pixelAt(p, x, y)) << scale << ": " << x << "," << y;
                else if (px > 6)
                    ASSERT_EQ(Red, pixelAt(p, x, y)) << scale << ": " << x << "," << y;
            }
        // Point (5, 7) lies on the stroke inside the first clip rectangle.
        EXPECT_EQ(Blue, pixelAt(p, 5 * s, 7 * s)) << scale;
    }

    // Fill only, frame only.
    struct Case {
        std::uint32_t fill, frame;
        std::uint32_t centre, edge;
    };
    // A fill of zero alpha leaves the centre empty and draws only the blue frame. A frame of zero
    // alpha leaves the edge showing the red fill.
    for (const Case& c : {Case{0x00FF0000, Blue, 0u, Blue}, Case{Red, 0x000000FF, Red, Red}}) {
        auto target = makeCanvas(20, 20);
        GP::Region whole(GP::Rect{0, 0, 20, 20});
        PaintContext ctx(*target, whole, GP::Rect{0, 0, 20, 20});
        ctx.fillAndFrame({2, 2, 12, 12}, c.fill, c.frame);
        EXPECT_EQ(c.centre, pixelAt(*target->picture(), 6, 6));
        EXPECT_EQ(c.edge, pixelAt(*target->picture(), 2, 2));
    }
}

}  // namespace
}  // namespace VM::VWL
