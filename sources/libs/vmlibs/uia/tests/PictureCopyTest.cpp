/*
 * Checks two helpers that plan a copy from a Picture's pixels. paintCopy turns a paint rectangle,
 * the picture's content scale and the display scale into a destination rectangle, a source
 * rectangle and whether to stretch. frameSource picks one frame of a strip, or a part of that
 * frame, as a source rectangle. Both tests run tables of cases and report each failure by its case
 * name.
 */
#include "../src/picture/PictureCopy.h"

#include "vm/uia/Picture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using VM::GP::Rect;
using VM::GP::Size;
using VM::UIA::Picture;
using VM::UIA::DETAIL::DibCopy;
using VM::UIA::DETAIL::frameSource;
using VM::UIA::DETAIL::paintCopy;

// Paint rectangles are left, top, right, bottom, and a source y counts up from the picture's
// bottom row. For content 2 on a 100 % display, a 200 x 100 picture with paint {10, 10, 50, 30}
// gives destination 10, 10, 40 by 20. The source is that times 2: x 20, width 80, height 40, and y
// 100 - 30 * 2 = 40. Stretch is expected only in the cases whose two scales differ.
TEST(PaintCopy, CopiesOneToOneWhenTheScalesCancelAndStretchesOtherwise) {
    struct Case {
        const char* name;
        Size picture;
        float contentScale, dpiScale;
        Rect paint;
        bool stretch;
        std::int32_t destination[4];  // x, y, width, height
        std::int32_t source[4];       // x, y from the bottom, width, height
    };
    const Case cases[] = {
        {"scales 1: the paint rectangle from the same place",
         {100, 50},
         1,
         1,
         {10, 5, 30, 25},
         false,
         {10, 5, 20, 20},
         {10, 25, 20, 20}},
        {"an open right and bottom reach the picture's edge",
         {100, 50},
         1,
         1,
         {40, 20, 0, 0},
         false,
         {40, 20, 60, 30},
         {40, 0, 60, 30}},
        {"content 2 on a 200 % display is still 1:1",
         {200, 100},
         2,
         2,
         {10, 10, 50, 30},
         false,
         {10, 10, 40, 20},
         {10, 70, 40, 20}},
        {"content 2 on a 100 % display halves",
         {200, 100},
         2,
         1,
         {10, 10, 50, 30},
         true,
         {10, 10, 40, 20},
         {20, 40, 80, 40}},
        {"content 1 on a 200 % display doubles",
         {100, 50},
         1,
         2,
         {20, 10, 60, 50},
         true,
         {20, 10, 40, 40},
         {10, 25, 20, 20}},
        {"content 2 on a 150 % display", {200, 100}, 2, 1.5f, {0, 0, 0, 0}, true, {0, 0, 150, 75}, {0, 0, 200, 100}},
    };
    for (const Case& c : cases) {
        const DibCopy copy = paintCopy(c.picture, c.contentScale, c.dpiScale, c.paint);
        EXPECT_EQ(c.stretch, copy.stretch) << c.name;
        const std::int32_t destination[4] = {copy.destinationX, copy.destinationY, copy.destinationWidth,
                                             copy.destinationHeight};
        const std::int32_t source[4] = {copy.sourceX, copy.sourceY, copy.sourceWidth, copy.sourceHeight};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.destination[i], destination[i]) << c.name << " destination " << i;
            EXPECT_EQ(c.source[i], source[i]) << c.name << " source " << i;
        }
    }
}

// The stacked strip holds four 30 x 10 frames from the top, and the side-by-side strip four 10 x
// 10 frames from the left. Expected rectangles are left, top, right, bottom. Any index past the
// last, including -1 and 0x80000000 read as unsigned, gives frame 3, {0, 30, 30, 40}. A part is
// moved by its frame's origin, so {2, 3, 5, 7} in stacked frame 1 at y 10 becomes {2, 13, 5, 17}.
// A picture whose frame count was never set gives the whole picture, or the part unchanged, for
// index 3.
TEST(FrameSource, TheIndexIsUnsignedAndLimitedToTheLastFrame) {
    Picture stacked;
    stacked.resize(30, 40, true);
    stacked.setFrameCount(4);
    stacked.setFrameOrientation(1);
    Picture sideBySide;
    sideBySide.resize(40, 10, true);
    sideBySide.setFrameCount(4);
    sideBySide.setFrameOrientation(0);
    Picture single;
    single.resize(30, 40, true);
    const Rect part{2, 3, 5, 7};

    struct Case {
        const char* name;
        const Picture& picture;
        std::uint32_t frame;
        const Rect* part;
        Rect expected;
    };
    const Case cases[] = {
        {"first frame of a stacked strip", stacked, 0, nullptr, {0, 0, 30, 10}},
        {"third frame of a stacked strip", stacked, 2, nullptr, {0, 20, 30, 30}},
        {"index past the end", stacked, 9, nullptr, {0, 30, 30, 40}},
        {"index -1 taken as unsigned", stacked, static_cast<std::uint32_t>(-1), nullptr, {0, 30, 30, 40}},
        {"most negative index", stacked, 0x80000000u, nullptr, {0, 30, 30, 40}},
        {"side by side", sideBySide, 1, nullptr, {10, 0, 20, 10}},
        {"a part of a frame", stacked, 1, &part, {2, 13, 5, 17}},
        {"a part of the last side-by-side frame", sideBySide, static_cast<std::uint32_t>(-5), &part, {32, 3, 35, 7}},
        {"a picture without frames is copied whole", single, 3, nullptr, {0, 0, 30, 40}},
        {"a part of a picture without frames", single, 3, &part, {2, 3, 5, 7}},
    };
    for (const Case& c : cases) {
        const Rect r = frameSource(c.picture, c.frame, c.part);
        EXPECT_EQ(c.expected, r) << c.name << ": " << r.left << ' ' << r.top << ' ' << r.right << ' ' << r.bottom;
    }
}

}  // namespace
