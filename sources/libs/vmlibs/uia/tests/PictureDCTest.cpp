// Pictures copied through GDI into a memory context and read back.
#include "vm/uia/PictureDC.h"

#include "vm/uia/Picture.h"

#include "ScreenPixels.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

using VM::GP::Rect;
using VM::GP::Size;
using VM::UIA::Picture;
using VM::UIA::PictureDC;
using VM::UIA::Testing::bitmapPixels;

// Paints the whole context one colour through a GDI brush, so the pixels a draw leaves alone have
// a known value. The brush is deleted once FillRect has used it.
void fillContext(PictureDC& dc, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, dc.size().width, dc.size().height};
    FillRect(dc.dc(), &all, brush);
    DeleteObject(brush);
}

// Each pixel tells where it came from.
std::uint32_t positionColour(int x, int y) { return 0xFF000000u | (static_cast<std::uint32_t>(x) << 8) | y; }

// Only rcPaint is set, from left, top, right, bottom, and the rest of the struct is zeroed.
PAINTSTRUCT paintOf(const Rect& r) {
    PAINTSTRUCT paint{};
    paint.rcPaint = RECT{r.left, r.top, r.right, r.bottom};
    return paint;
}

// The 8 x 24 strip holds three 8 x 8 frames stacked top to bottom, each one flat colour. Drawn at
// (1, 2) into a black 10 x 10 context, a frame covers x 1 to 8 and y 2 to 9. Indices -1 and 7 must
// both give the third frame.
TEST(PictureDC, DrawsTheChosenFrameOfAStripAndTakesNegativeIndicesAsTheLast) {
    const std::uint32_t frameColours[] = {0xFF112233, 0xFF445566, 0xFF778899};
    Picture strip;
    ASSERT_TRUE(strip.resize(8, 24, true));
    strip.setFrameCount(3);
    strip.setFrameOrientation(1);
    for (int f = 0; f < 3; ++f)
        strip.setRectPixels(Rect{0, 8 * f, 8, 8 * f + 8}, frameColours[f]);

    struct Case {
        std::uint32_t frame;
        std::uint32_t colour;
    };
    for (const Case c : {Case{0, frameColours[0]}, Case{1, frameColours[1]}, Case{2, frameColours[2]},
                         Case{static_cast<std::uint32_t>(-1), frameColours[2]}, Case{7, frameColours[2]}}) {
        PictureDC dc(Size{10, 10});
        fillContext(dc, RGB(0, 0, 0));
        dc.drawPictureFrame(1, 2, &strip, c.frame);
        const std::vector<std::uint32_t> pixels = bitmapPixels(dc.detachBitmap(), 10, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool inside = x >= 1 && x < 9 && y >= 2 && y < 10;
                // Read-back pixels are expected without the alpha byte, so only the colour's low
                // 24 bits are compared.
                ASSERT_EQ(inside ? (c.colour & 0xFFFFFF) : 0u, pixels[y * 10 + x])
                    << "frame " << static_cast<std::int32_t>(c.frame) << " at " << x << ',' << y;
            }
    }
}

// The 20 x 10 picture is two 10 x 10 frames side by side, and each pixel codes its own position.
// Part {1, 2, 5, 5} of frame 1, which starts at x 10, is 4 x 3 and must come from picture pixels
// (11 + x, 2 + y).
TEST(PictureDC, DrawsAPartOfAFrame) {
    Picture picture;
    ASSERT_TRUE(picture.resize(20, 10, true));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture.at(x, y) = positionColour(x, y);
    picture.setFrameCount(2);
    picture.setFrameOrientation(0);
    PictureDC dc(Size{4, 3});
    const Rect part{1, 2, 5, 5};
    dc.drawPictureFrame(0, 0, &picture, 1, &part);
    const std::vector<std::uint32_t> pixels = bitmapPixels(dc.detachBitmap(), 4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(positionColour(11 + x, 2 + y) & 0xFFFFFF, pixels[y * 4 + x]) << x << ',' << y;
}

// With the default scales, a paint of {10, 5, 30, 25} copies picture pixel (x, y) to context pixel
// (x, y) inside that rectangle only. The white fill must survive everywhere else.
TEST(PictureDC, APaintCopiesItsRectangleOneToOneFromTheSamePlace) {
    Picture picture;
    ASSERT_TRUE(picture.resize(40, 30, true));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.at(x, y) = positionColour(x, y);
    PictureDC dc(Size{40, 30});
    fillContext(dc, RGB(0xFF, 0xFF, 0xFF));
    const PAINTSTRUCT paint = paintOf(Rect{10, 5, 30, 25});
    dc.setPaint(&paint);
    dc.drawPicture(&picture, false);
    dc.setPaint(nullptr);
    const std::vector<std::uint32_t> pixels = bitmapPixels(dc.detachBitmap(), 40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 5 && y < 25;
            ASSERT_EQ(inside ? positionColour(x, y) & 0xFFFFFF : 0xFFFFFFu, pixels[y * 40 + x]) << x << ',' << y;
        }
}

// Content scale 2 on display scale 1 halves the 80 x 40 picture to 40 x 20, so each 40 x 20
// quadrant becomes 20 x 10. The samples at offsets 2 and 17 across and 2 and 7 down lie at least
// two pixels inside each halved quadrant, so only its interior colour is checked.
TEST(PictureDC, APictureAtTwiceTheDisplayScaleIsHalvedAndKeepsItsQuadrants) {
    const std::uint32_t quadrants[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    Picture picture;
    ASSERT_TRUE(picture.resize(80, 40, true));
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx)
            picture.setRectPixels(Rect{40 * qx, 20 * qy, 40 * qx + 40, 20 * qy + 20}, quadrants[qy][qx]);
    PictureDC dc(Size{40, 20});
    fillContext(dc, RGB(0, 0, 0));
    // An all-zero paint rectangle has an open right and bottom, so it reaches the picture's edges.
    const PAINTSTRUCT paint = paintOf(Rect{0, 0, 0, 0});
    dc.setPaint(&paint);
    dc.setScales(2.0f, 1.0f);
    dc.drawPicture(&picture, false);
    dc.setPaint(nullptr);
    const std::vector<std::uint32_t> pixels = bitmapPixels(dc.detachBitmap(), 40, 20);
    for (int qy = 0; qy < 2; ++qy)
        for (int qx = 0; qx < 2; ++qx)
            for (const int dy : {2, 7})
                for (const int dx : {2, 17}) {
                    const int x = 20 * qx + dx, y = 10 * qy + dy;
                    EXPECT_EQ(quadrants[qy][qx] & 0xFFFFFF, pixels[y * 40 + x]) << x << ',' << y;
                }
}

// The first draw has no paint set. The next three do have a paint, but draw from a picture that
// was never resized, from a null picture and from that empty picture's frame 0. The context must
// stay all 0.
TEST(PictureDC, NothingIsDrawnOutsideAPaintOrFromAPictureWithoutPixels) {
    Picture picture;
    ASSERT_TRUE(picture.resize(4, 4, true));
    picture.fill(0xFFFF0000);
    Picture empty;
    PictureDC dc(Size{4, 4});
    fillContext(dc, RGB(0, 0, 0));
    dc.drawPicture(&picture, false);  // no paint
    const PAINTSTRUCT paint = paintOf(Rect{0, 0, 4, 4});
    dc.setPaint(&paint);
    dc.drawPicture(&empty, false);
    dc.drawPicture(nullptr, false);
    dc.drawPictureFrame(0, 0, &empty, 0);
    dc.setPaint(nullptr);
    for (std::uint32_t p : bitmapPixels(dc.detachBitmap(), 4, 4))
        ASSERT_EQ(0u, p);
}

// After detach the bitmap is the caller's to delete and dc() returns null. GetObjectW returning
// sizeof BITMAP shows the handle is a live 3 x 2 bitmap.
TEST(PictureDC, TheBitmapIsTheCallersAfterDetachAndTheContextHasNoDc) {
    PictureDC dc(Size{3, 2});
    ASSERT_NE(nullptr, dc.dc());
    HBITMAP bitmap = dc.detachBitmap();
    ASSERT_NE(nullptr, bitmap);
    EXPECT_EQ(nullptr, dc.dc());
    BITMAP info{};
    ASSERT_EQ(static_cast<int>(sizeof info), GetObjectW(bitmap, sizeof info, &info));
    EXPECT_EQ(3, info.bmWidth);
    EXPECT_EQ(2, info.bmHeight);
    EXPECT_NE(0, DeleteObject(bitmap));
    EXPECT_EQ(nullptr, dc.detachBitmap()) << "a second detach has nothing to hand over";
}

}  // namespace
