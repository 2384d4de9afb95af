/*
 * Tests for Picture: its property setters and the 33-byte record they are stored in, pixel blocks
 * and their charge to a meter, the clip and origin, pixel blending, Bresenham and antialiased
 * lines, filled, outlined and inverted rectangles, frames with their patch masks, and vertical
 * flipping. The helpers build rectangles, fill pictures and turn pixels into rows of text, so most
 * cases compare whole shapes rather than single pixels. `referenceLine` walks a line step by step
 * and gives the expected rows for lines too far out to list by hand. Each test makes its own
 * pictures and meters; none share state.
 */
#include "vm/uia/Picture.h"

#include "vm/gp/MemoryStorage.h"
#include "vm/uia/InputMeter.h"
#include "vm/gp/Stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using VM::GP::Point;
using VM::GP::Rect;
using VM::UIA::ClipScope;
using VM::UIA::Picture;

// Right and bottom are exclusive edges, as the clip of a whole picture shows: a 10 x 10 picture
// reports rect(0, 0, 10, 10).
Rect rect(int l, int t, int r, int b) {
    Rect x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    return x;
}

// Each edge is checked on its own, so a failure names the edge that differs.
void expectRect(const Rect& expected, const Rect& actual) {
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.bottom, actual.bottom);
}

// EXPECT rather than ASSERT, so a failed resize is reported and the caller goes on; returning the
// picture lets calls chain, as the blend table does with `setOpaqueTarget`.
Picture& filled(Picture& p, int w, int h, std::uint32_t value) {
    EXPECT_TRUE(p.resize(w, h, true));
    p.fill(value);
    return p;
}

// Rows of the picture as text: '.' for the background value, '#' otherwise.
std::vector<std::string> shape(const Picture& p, std::uint32_t background) {
    std::vector<std::string> rows;
    // Pixel (x, y) is read at y * width + x, which takes the rows as packed with no gap between
    // them.
    for (int y = 0; y < p.height(); ++y) {
        std::string row;
        for (int x = 0; x < p.width(); ++x)
            row += p.pixels()[y * p.width() + x] == background ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

// The top/bottom margin flag is bit 0 and the left/right flag is bit 1; the 3, 2, 1 sequence shows
// that each setter changes only its own bit.
TEST(PictureProperties, DefaultsAndMarginFlagSetters) {
    Picture p;
    EXPECT_FALSE(p.hasAlpha());
    EXPECT_EQ(1, p.frameOrientation());
    EXPECT_EQ(0, p.frameCount());
    p.setHorizontalFrames(true);
    EXPECT_EQ(2, p.frameOrientation());
    p.setFixedTopBottom(true);
    p.setFixedLeftRight(true);
    EXPECT_EQ(3u, p.fixedMarginFlags());
    p.setFixedTopBottom(false);
    EXPECT_EQ(2u, p.fixedMarginFlags());
    p.setFixedTopBottom(true);
    p.setFixedLeftRight(false);
    EXPECT_EQ(1u, p.fixedMarginFlags());
}

TEST(PictureProperties, StoredRecordRoundTrips) {
    Picture source;
    source.setHasAlpha(true);
    source.setFrameOrientation(2);
    source.setFrameCount(4);
    source.setFixedTopBottom(true);
    source.setFixedTop(3);
    source.setFixedBottom(-4);
    source.setFixedLeft(5);
    source.setFixedRight(6);
    VM::GP::MemoryStorage storage;
    ASSERT_TRUE(storage.create(0, 64, 0.0f));
    VM::GP::Stream out(&storage);
    EXPECT_TRUE(source.write(out));
    // 4 bytes of version, 1 of has-alpha, then seven 4-byte fields: 4 + 1 + 28 = 33.
    ASSERT_EQ(33, storage.tell64());
    // The version is written as 1; this is its low byte.
    EXPECT_EQ(1, storage.data()[0]);
    // Rewind, so that the read sees the bytes that were just written.
    storage.seek64(0, VM::GP::IStorage::FromStart);
    Picture copy;
    VM::GP::Stream in(&storage);
    EXPECT_TRUE(copy.read(in));
    EXPECT_TRUE(copy.hasAlpha());
    EXPECT_EQ(2, copy.frameOrientation());
    EXPECT_EQ(4, copy.frameCount());
    // Only the top/bottom flag was set, yet the left and right margins below still come back:
    // margins are stored whatever the flags say.
    EXPECT_EQ(1u, copy.fixedMarginFlags());
    EXPECT_EQ(3, copy.fixedTop());
    EXPECT_EQ(-4, copy.fixedBottom());
    EXPECT_EQ(5, copy.fixedLeft());
    EXPECT_EQ(6, copy.fixedRight());
}

// The 33-byte record, little-endian: version, has-alpha byte, orientation, count,
// margin flags, then the top, bottom, left and right margins.
TEST(PictureProperties, StoredRecordFieldByField) {
    Picture source;
    source.setHasAlpha(true);
    source.setFrameOrientation(2);
    source.setFrameCount(5);
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    source.setFixedTop(7);
    source.setFixedBottom(-2);
    source.setFixedLeft(0x01020304);
    source.setFixedRight(9);
    VM::GP::MemoryStorage storage;
    ASSERT_TRUE(storage.create(0, 64, 0.0f));
    VM::GP::Stream out(&storage);
    ASSERT_TRUE(source.write(out));
    ASSERT_EQ(33, storage.tell64());
    const std::vector<std::uint8_t> written(storage.data(), storage.data() + 33);
    // Bottom -2 is written as FE FF FF FF in two's complement, and left 0x01020304 as 04 03 02 01,
    // low byte first.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 0, 0, 1,    2,    0,    0,    0, 5, 0, 0, 0, 3, 0, 0, 0,
                                         7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 9, 0, 0, 0}),
              written);

    // Read back from bytes made by hand; the version is read and ignored.
    const std::uint8_t record[33] = {77,   0,    0,    0,    0,  3, 0, 0, 0, 2, 0, 0, 0,  2, 0, 0,   0,
                                     0xF6, 0xFF, 0xFF, 0xFF, 11, 0, 0, 0, 0, 1, 0, 0, 13, 0, 0, 0x80};
    // In the hand-made record, the version 77 is skipped, the alpha byte is 0, top F6 FF FF FF is
    // -10, left 00 01 00 00 is 256, and the right margin's last byte 0x80 sets the sign bit.
    VM::GP::MemoryStorage in;
    in.attach(record, 33);
    VM::GP::Stream stream(&in);
    Picture read;
    // Alpha is set first, so the check below shows that read overwrites it with the record's 0.
    read.setHasAlpha(true);
    ASSERT_TRUE(read.read(stream));
    EXPECT_FALSE(read.hasAlpha());
    // Orientation 3 comes back as stored: read does not hold it to the values 1 and 2 that the
    // setters use.
    EXPECT_EQ(3, read.frameOrientation());
    EXPECT_EQ(2, read.frameCount());
    EXPECT_EQ(2u, read.fixedMarginFlags());
    EXPECT_EQ(-10, read.fixedTop());
    EXPECT_EQ(11, read.fixedBottom());
    EXPECT_EQ(256, read.fixedLeft());
    EXPECT_EQ(static_cast<std::int32_t>(0x8000000D), read.fixedRight());
}

TEST(PictureAllocate, KeepsALargerBlockUnlessForced) {
    Picture p;
    ASSERT_TRUE(p.allocate(10, 10, false));
    // 40 bytes of header plus 10 * 10 pixels of 4 bytes: 40 + 400 = 440.
    EXPECT_EQ(440u, p.allocatedSize());
    ASSERT_TRUE(p.allocate(5, 5, false));
    // Shrinking without force keeps the larger block; forcing gives exactly 40 + 25 * 4 = 140.
    EXPECT_EQ(440u, p.allocatedSize());
    ASSERT_TRUE(p.allocate(5, 5, true));
    EXPECT_EQ(140u, p.allocatedSize());
    EXPECT_EQ(p.block() + 40, reinterpret_cast<std::uint8_t*>(p.pixels()));
}

// A block is charged to the budget's meter before it is made and given back
// with it; a block the meter refuses is not made.
TEST(PictureAllocate, ABlockIsChargedToTheMeterWhileItLives) {
    // The meter allows 1000 bytes of memory and 0 of work.
    auto meter = std::make_shared<VM::UIA::InputMeter>(1000, 0);
    {
        Picture p;
        p.setBudget({meter});
        ASSERT_TRUE(p.resize(10, 10, true));
        EXPECT_EQ(440u, meter->memoryHeld());
        ASSERT_TRUE(p.resize(5, 5, true));
        // The 440-byte block was given back when the 140-byte one replaced it.
        EXPECT_EQ(140u, meter->memoryHeld());
        EXPECT_FALSE(p.resize(20, 20, true));  // 1640 bytes
        EXPECT_EQ(VM::UIA::PictureRefusal::Memory, p.refusal());
        EXPECT_EQ(nullptr, p.pixels());
        // A refused resize drops the old block as well, so nothing stays charged and the pixels
        // are null.
        EXPECT_EQ(0u, meter->memoryHeld());
        ASSERT_TRUE(p.resize(15, 15, true));
        // 15 * 15 * 4 + 40 = 940, just within the 1000 allowed.
        EXPECT_EQ(940u, meter->memoryHeld());
    }
    // Destroying the picture gives its block back to the meter.
    EXPECT_EQ(0u, meter->memoryHeld());
}

// Pictures that share pixels hold one block, charged once, for as long as any
// of them lives; each takes only the size and alpha. A picture asked to
// allocate gets a block of its own and leaves the shared one as it was.
TEST(PictureAllocate, PicturesSharingPixelsHoldOneBlock) {
    auto meter = std::make_shared<VM::UIA::InputMeter>(10000, 0);
    auto original = std::make_unique<Picture>();
    original->setBudget({meter});
    ASSERT_TRUE(original->resize(10, 10, true));
    original->fill(0xFF112233u);
    original->setHasAlpha(true);
    original->setFrameCount(3);
    // Two sharing pictures, yet the meter still holds one 440-byte block.
    std::shared_ptr<Picture> first = original->sharingPixels(), second = original->sharingPixels();
    EXPECT_EQ(440u, meter->memoryHeld());
    for (const Picture* shared : {first.get(), second.get()}) {
        EXPECT_EQ(original->pixels(), shared->pixels());
        EXPECT_EQ(10, shared->width());
        EXPECT_EQ(10, shared->height());
        EXPECT_TRUE(shared->hasAlpha());
        // Sharing copies only the size and alpha: the frame count is back at 0 and the clip covers
        // the whole picture.
        EXPECT_EQ(0, shared->frameCount());
        expectRect(rect(0, 0, 10, 10), shared->clip());
    }
    const std::uint32_t* pixels = first->pixels();
    original.reset();
    // The block outlives the picture that made it while a sharer remains, and its pixels stay
    // readable.
    EXPECT_EQ(440u, meter->memoryHeld());
    EXPECT_EQ(0xFF112233u, first->pixels()[99]);

    // Unforced resize on a sharer still makes a new block (two blocks, 880 bytes), and filling it
    // leaves the shared pixels unchanged.
    ASSERT_TRUE(second->resize(10, 10, false));
    EXPECT_NE(pixels, second->pixels());
    EXPECT_EQ(880u, meter->memoryHeld());
    second->fill(0);
    EXPECT_EQ(0xFF112233u, first->pixels()[0]);
    first.reset();
    // Dropping the last sharer of the first block leaves only the second picture's 440 bytes.
    EXPECT_EQ(440u, meter->memoryHeld());

    // Sharing from a picture with no pixels gives a picture with null pixels, not a null pointer.
    EXPECT_EQ(nullptr, Picture().sharingPixels()->pixels());
}

TEST(PictureAllocate, SizesBeyond32BitsFailAndKeepThePicture) {
    Picture p;
    ASSERT_TRUE(p.resize(2, 2, true));
    // 65536 * 65536 * 4 = 2^34 bytes, and 0xFFFFFFFF * 4 is also past 32 bits; unlike a meter
    // refusal, these failures keep the 2 x 2 block (40 + 16 = 56 bytes).
    EXPECT_FALSE(p.resize(65536, 65536, true));  // 40 + 2^34 bytes
    EXPECT_FALSE(p.resize(0xFFFFFFFFu, 1, true));
    EXPECT_EQ(2, p.width());
    EXPECT_EQ(56u, p.allocatedSize());
    Picture empty;
    // 40000 * 40000 * 4 = 6.4e9 bytes, above 2^32.
    EXPECT_FALSE(empty.allocate(40000, 40000, false));
    EXPECT_EQ(nullptr, empty.pixels());
}

TEST(PictureClip, SetClipCutsToPictureRightAndBelowOrigin) {
    Picture p;
    p.resize(100, 100, true);
    p.setOrigin(Point{10, 10});
    p.setClip(rect(-5, -5, 200, 200));
    // The clip is in origin coordinates: with the origin at (10, 10) the picture spans -10 to 90,
    // so the request is cut to 0 below and to 90 on the right.
    expectRect(rect(0, 0, 90, 90), p.clip());
    p.setOrigin(Point{200, 0});  // picture entirely left of the origin
    // With the origin at 200 the picture spans -200 to -100 and nothing of it is right of 0, so
    // the clip is empty.
    expectRect(rect(0, 0, 0, 0), p.clip());
}

TEST(PictureClip, SetOriginKeepsTheClipOnTheSamePixels) {
    Picture p;
    p.resize(100, 100, true);
    p.setClip(rect(20, 20, 60, 60));
    p.setOrigin(Point{10, 5});
    // Shifting by the origin keeps the same pixels: 20 - 10 = 10 and 20 - 5 = 15.
    expectRect(rect(10, 15, 50, 55), p.clip());
    p.setOrigin(Point{30, 0});  // left part would lie left of the origin
    // The left edge 20 - 30 = -10 is cut to 0; the right edge 60 - 30 = 30 is kept.
    expectRect(rect(0, 20, 30, 60), p.clip());
}

TEST(PictureClip, ClipRectReportsTheCutAndKeepsOrientation) {
    Picture p;
    p.resize(200, 200, true);
    p.setClip(rect(20, 0, 100, 100));
    Rect r = rect(10, 10, 50, 50);
    int dx = 1, dy = 1;
    EXPECT_TRUE(p.clipRect(r, &dx, &dy));
    expectRect(rect(20, 10, 50, 50), r);
    // dx is the old left minus the new one: 10 - 20 = -10. dy is 0 because the top was inside the
    // clip.
    EXPECT_EQ(-10, dx);
    EXPECT_EQ(0, dy);
    Rect reversed = rect(50, 10, 10, 50);
    // Null out-pointers are accepted. A reversed rect keeps its order: the edge that lay outside,
    // 10, moves to the clip's 20.
    EXPECT_TRUE(p.clipRect(reversed, nullptr, nullptr));
    expectRect(rect(50, 10, 20, 50), reversed);
    Rect outside = rect(150, 150, 160, 160);
    EXPECT_FALSE(p.clipRect(outside, &dx, &dy));
    // A rect wholly outside gives false and is zeroed.
    expectRect(rect(0, 0, 0, 0), outside);
}

TEST(PictureClip, ScopeNestsAndRestores) {
    Picture p;
    p.resize(50, 50, true);
    p.setClip(rect(10, 10, 40, 40));
    {
        ClipScope scope(p, rect(0, 0, 20, 20));
        // The scope intersects the current clip with its rect: (10,10,40,40) and (0,0,20,20) give
        // (10,10,20,20).
        expectRect(rect(10, 10, 20, 20), p.clip());
        p.setOrigin(Point{5, 5});
    }
    EXPECT_TRUE(p.clipActive());
    expectRect(rect(10, 10, 40, 40), p.clip());
    // Leaving the scope puts back both the clip and the origin that was changed inside it.
    EXPECT_EQ(0, p.origin().x);
    p.resetClip();
    { ClipScope scope(p, rect(1, 2, 3, 4)); }
    // After resetClip, a scope's exit also returns to having no clip, not just to the old clip
    // rect.
    EXPECT_FALSE(p.clipActive());
    expectRect(rect(0, 0, 50, 50), p.clip());
}

TEST(PictureBlendPixel, ResultsTable) {
    const struct {
        std::uint32_t colour, destination, expected;
        bool opaqueTarget;
    } cases[] = {
        {0x00112233, 0x00000000, 0x00000000, false},  // nothing over nothing
        {0x00112233, 0xFF445566, 0xFF445566, false},  // transparent colour keeps the pixel
        {0xFF112233, 0x80445566, 0xFF112233, false},  // opaque colour is stored
        {0x80FF0000, 0x00000000, 0x80FF0000, false},  // straight alpha: colour kept
        {0x80FF0000, 0xFF0000FF, 0xFF80007F, false}, {0x80FF0000, 0x800000FF, 0xC0AA0055, false},
        {0x80FF0000, 0xFF0000FF, 0xFF7F007F, true},  // (c*a + d*(256-a)) >> 8
        {0x00FF0000, 0x120000FF, 0x120000FF, true},
    };
    for (const auto& c : cases) {
        Picture p;
        filled(p, 1, 1, c.destination).setOpaqueTarget(c.opaqueTarget);
        p.blendPixel(0, 0, c.colour);
        EXPECT_EQ(c.expected, p.pixels()[0]) << std::hex << c.colour << " on " << c.destination;
    }
}

TEST(PictureLines, BresenhamStopsBeforeTheEndPoint) {
    Picture p;
    filled(p, 6, 3, 0);
    p.drawLine(0, 0, 5, 0, 0xFFFFFFFF);
    p.drawLine(0, 1, 5, 2, 0xFFFFFFFF);
    p.drawLine(5, 2, 5, 2, 0xFFFFFFFF);
    // The end point is never drawn: 0 to 5 fills x 0 to 4, the sloped line takes five steps (three
    // on row 1, two on row 2) and a zero-length line draws nothing.
    EXPECT_EQ((std::vector<std::string>{"#####.", "###...", "...##."}), shape(p, 0));
}

TEST(PictureLines, LinesLeavingTheClipAreCut) {
    Picture p;
    filled(p, 6, 4, 0);
    p.setClip(rect(1, 1, 5, 3));
    p.drawLine(-3, 1, 10, 1, 0xFFFFFFFF);
    p.drawLine(2, -5, 2, 10, 0xFFFFFFFF);
    p.drawLine(-3, 0, 10, 0, 0xFFFFFFFF);  // above the clip: nothing
    // The clip spans x 1 to 4 and rows 1 and 2, so the long lines keep only those pixels and the
    // line on row 0 draws none.
    EXPECT_EQ((std::vector<std::string>{"......", ".####.", "..#...", "......"}), shape(p, 0));
}

TEST(PictureLines, AntialiasedLineSplitsCoverageAcrossTwoRows) {
    Picture p;
    filled(p, 8, 4, 0xFF000000);
    p.drawLineAntialiased(0.0f, 1.5f, 8.0f, 1.5f, 0xFFFFFFFF);
    // Halfway between rows 1 and 2: both get about half of the colour.
    for (int x = 1; x < 7; ++x) {
        const unsigned upper = p.pixels()[8 + x] & 0xFF, lower = p.pixels()[16 + x] & 0xFF;
        EXPECT_NEAR(128, upper, 2) << x;
        EXPECT_NEAR(128, lower, 2) << x;
        EXPECT_EQ(0xFF000000u, p.pixels()[x]);
        EXPECT_EQ(0xFF000000u, p.pixels()[24 + x]);
    }
    Picture clipped;
    filled(clipped, 8, 4, 0);
    clipped.setClip(rect(0, 3, 8, 4));
    clipped.drawLineAntialiased(0.0f, 0.0f, 7.0f, 0.0f, 0xFFFFFFFF);
    // A line on row 0 has coverage only on rows 0 and -1, so a clip of row 3 alone leaves
    // everything untouched.
    EXPECT_EQ((std::vector<std::string>(4, "........")), shape(clipped, 0));
}

// Without a clip the line keeps to the picture as drawLine does, origin included:
// nothing is written past the pixels (the block here goes on beyond them).
TEST(PictureLines, AntialiasedLineWithoutClipStaysInsideThePicture) {
    Picture p;
    ASSERT_TRUE(p.resize(10, 20, true));
    p.fill(0x12345678);
    // An unforced shrink keeps the 10 x 20 block, so pixels 100 to 199 lie past the picture but
    // still hold the marker value.
    ASSERT_TRUE(p.resize(10, 10, false));
    p.fill(0xFF000000);
    p.setOrigin(VM::GP::Point{0, 5});
    // The origin moves y by 5: 3.5 + 5 = 8.5, halfway between rows 8 and 9.
    p.drawLineAntialiased(0.0f, 3.5f, 9.0f, 3.5f, 0xFFFFFFFF);    // rows 8 and 9: drawn
    p.drawLineAntialiased(0.0f, 8.5f, 9.0f, 8.5f, 0xFFFFFFFF);    // rows 13 and 14: outside
    p.drawLineAntialiased(0.0f, -6.5f, 9.0f, -6.5f, 0xFFFFFFFF);  // rows -2 and -1: outside
    for (int i = 100; i < 200; ++i)
        ASSERT_EQ(0x12345678u, p.pixels()[i]) << "past the picture at " << i;
    EXPECT_EQ((std::vector<std::string>{"..........", "..........", "..........", "..........", "..........",
                                        "..........", "..........", "..........", "##########", "##########"}),
              shape(p, 0xFF000000));
}

// A steep line is walked down the rows, two pixels per row split by the
// fraction across; the first and last rows are weighted by how much of them
// the line covers (here three quarters each). White over opaque black, so each
// pixel's channel is the weight. Either direction draws the same pixels.
TEST(PictureLines, SteepAntialiasedLineAndItsEndWeights) {
    // Rows 1 and 6 sum to about 190, three quarters of 255; full rows such as row 4 sum to about
    // 254.
    const std::vector<std::vector<unsigned>> expected = {
        {0, 0, 0, 0, 0},   {0, 132, 58, 0, 0}, {0, 118, 136, 0, 0}, {0, 61, 193, 0, 0},
        {0, 3, 251, 0, 0}, {0, 0, 200, 54, 0}, {0, 0, 106, 83, 0},  {0, 0, 0, 0, 0},
    };
    const struct {
        const char* name;
        float x0, y0, x1, y1;
    } cases[] = {
        {"downwards", 1.25f, 0.75f, 2.5f, 6.25f},
        {"upwards", 2.5f, 6.25f, 1.25f, 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        filled(p, 5, 8, 0xFF000000);
        p.drawLineAntialiased(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(expected[y][x], p.pixels()[y * 5 + x] & 0xFF) << x << "," << y;
    }
}

// The walk as a plain loop over every step, for lines short enough to walk.
std::vector<std::string> referenceLine(int w, int h, long long x0, long long y0, long long x1, long long y1) {
    std::vector<std::string> rows(h, std::string(w, '.'));
    // The same Bresenham walk as drawLine: long long keeps 2 * major from overflowing for int32
    // end points, and the loop stops after major steps, so the end point is left out.
    const long long sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    const long long adx = x1 > x0 ? x1 - x0 : x0 - x1, ady = y1 > y0 ? y1 - y0 : y0 - y1;
    const bool alongX = adx > ady;
    const long long major = alongX ? adx : ady, minor = alongX ? ady : adx;
    long long error = 2 * minor - major, x = x0, y = y0;
    for (long long step = 0; step < major; ++step) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            rows[y][x] = '#';
        // Once the error is non-negative the walk moves one pixel on the minor axis and takes back
        // 2 * major.
        if (error >= 0) {
            (alongX ? y : x) += alongX ? sy : sx;
            error -= 2 * major;
        }
        error += 2 * minor;
        (alongX ? x : y) += alongX ? sx : sy;
    }
    return rows;
}

// End points anywhere in int32 draw the pixels of the same walk inside the
// picture, without walking the billions of steps outside it.
TEST(PictureLines, FarEndPointsDrawTheWalkInsideThePicture) {
    const int lo = INT32_MIN, hi = INT32_MAX;
    const struct {
        const char* name;
        int x0, y0, x1, y1;
        std::vector<std::string> expected;
    } cases[] = {
        {"across", lo, 2, hi, 2, {"........", "........", "########", "........", "........", "........"}},
        {"diagonal", lo, lo, hi, hi, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."}},
        {"diagonal back", hi, hi, lo, lo, {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#.."}},
        {"down", 3, hi, 3, lo, {"...#....", "...#....", "...#....", "...#....", "...#....", "...#...."}},
        {"from inside out", 1, 1, hi, 1, {"........", ".#######", "........", "........", "........", "........"}},
        {"a third, far", -3000001, -1000000, 3000000, 1000002,
         referenceLine(8, 6, -3000001, -1000000, 3000000, 1000002)},
        {"steep, far", -1000000, -3000001, 1000003, 3000000, referenceLine(8, 6, -1000000, -3000001, 1000003, 3000000)},
        {"passing by", lo, 10, hi, hi, std::vector<std::string>(6, "........")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        filled(p, 8, 6, 0);
        p.drawLine(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
        EXPECT_EQ(c.expected, shape(p, 0));
    }
}

TEST(PictureLines, FarOrUndefinedAntialiasedEndPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Picture near, far;
    filled(near, 8, 6, 0xFF000000);
    filled(far, 8, 6, 0xFF000000);
    near.drawLineAntialiased(-100.0f, 2.5f, 100.0f, 2.5f, 0xFFFFFFFF);
    far.drawLineAntialiased(-1e30f, 2.5f, 1e30f, 2.5f, 0xFFFFFFFF);
    // End points at ±1e30 give the same pixels as ±100 to within one, and rows 2 and 3 each get
    // about half at column 4.
    for (int i = 0; i < 8 * 6; ++i)
        EXPECT_NEAR(near.pixels()[i] & 0xFF, far.pixels()[i] & 0xFF, 1) << i;
    EXPECT_NEAR(128, far.pixels()[2 * 8 + 4] & 0xFF, 1);
    EXPECT_NEAR(128, far.pixels()[3 * 8 + 4] & 0xFF, 1);

    Picture p;
    filled(p, 8, 6, 0xFF000000);
    p.drawLineAntialiased(nan, 1.0f, 5.0f, 5.0f, 0xFFFFFFFF);
    p.drawLineAntialiased(1.0f, 1.0f, inf, 5.0f, 0xFFFFFFFF);
    p.drawLineAntialiased(-inf, 1.0f, 5.0f, nan, 0xFFFFFFFF);
    // A NaN or infinite coordinate draws nothing at all.
    EXPECT_EQ(std::vector<std::string>(6, "........"), shape(p, 0xFF000000));
}

TEST(PictureRects, FillAndSpansByAlpha) {
    Picture p;
    filled(p, 4, 3, 0xFF0000FF);
    p.fillRect(1, 0, 2, 2, 0xFFFF0000);
    p.fillRect(0, 2, 4, 1, 0x00FFFFFF);  // transparent: nothing
    p.drawHorizontalLine(0, 2, 2, 0x80FF0000);
    // fillRect covers x 1 and 2 on rows 0 and 1, so pixel 3 keeps its blue.
    EXPECT_EQ(0xFFFF0000u, p.pixels()[1]);
    EXPECT_EQ(0xFF0000FFu, p.pixels()[3]);
    // The horizontal line of length 2 blends (0, 2) and (1, 2) as in the blend table, leaving (2,
    // 2) blue.
    EXPECT_EQ(0xFF80007Fu, p.pixels()[8]);
    EXPECT_EQ(0xFF0000FFu, p.pixels()[10]);
    // A long translucent run goes through the kernel piece by piece.
    Picture wide;
    filled(wide, 40, 1, 0xFF000000);
    wide.fillRect(0, 0, 40, 1, 0x80FFFFFF);
    for (int x = 0; x < 40; ++x)
        ASSERT_EQ(0xFF808080u, wide.pixels()[x]) << x;
}

TEST(PictureRects, OutlinesWithAndWithoutClip) {
    const struct {
        Rect clip;
        bool clipped;
        int x, y, w, h;
        std::vector<std::string> expected;
    } cases[] = {
        {{}, false, 1, 1, 4, 3, {"......", ".####.", ".#..#.", ".####.", "......"}},
        {{}, false, 1, 1, 4, 1, {"......", ".####.", "......", "......", "......"}},
        {rect(0, 0, 3, 5), true, 1, 1, 4, 3, {"......", ".##...", ".#....", ".##...", "......"}},
        {rect(0, 2, 6, 5), true, 1, 1, 4, 3, {"......", "......", ".#..#.", ".####.", "......"}},
    };
    for (const auto& c : cases) {
        Picture p;
        filled(p, 6, 5, 0);
        if (c.clipped)
            p.setClip(c.clip);
        // A clip ending at x 3 drops the outline's right side at x 4; a clip starting at row 2
        // drops its top edge.
        p.drawRect(c.x, c.y, c.w, c.h, 0xFFFFFFFF);
        EXPECT_EQ(c.expected, shape(p, 0));
    }
}

TEST(PictureRects, InvertKeepsAlphaAndRespectsOrigin) {
    Picture p;
    filled(p, 3, 2, 0x80102030);
    p.setOrigin(Point{1, 1});
    p.invertRect(0, 0, 2, 1);  // pixels (1, 1) and (2, 1)
    EXPECT_EQ(0x80102030u, p.pixels()[0]);
    // Inversion flips the colour channels only: 0x102030 becomes 0xEFDFCF and alpha 0x80 stays.
    // With the origin at (1, 1) the rect begins at pixel 4, leaving pixel 0 unchanged.
    EXPECT_EQ(0x80EFDFCFu, p.pixels()[4]);
}

TEST(PictureFrames, SizesAndPatchMasks) {
    Picture p;
    filled(p, 30, 60, 0);
    p.setFrameCount(2);
    EXPECT_EQ(30, p.frameWidth());
    // With the default orientation 1, two frames split the 60 rows into two 30 x 30 frames.
    EXPECT_EQ(30, p.frameHeight());
    p.setHasAlpha(true);
    p.setFixedTopBottom(true);
    p.setFixedLeftRight(true);
    for (auto setter :
         {&Picture::setFixedTop, &Picture::setFixedBottom, &Picture::setFixedLeft, &Picture::setFixedRight})
        (p.*setter)(10);
    // Frame 0: only the centre has a visible pixel; frame 1: all but the bottom-right.
    p.pixels()[15 * 30 + 15] = 0x01000000;
    for (int y = 30; y < 60; ++y)
        for (int x = 0; x < 30; ++x)
            if (!(y >= 50 && x >= 20))
                p.pixels()[y * 30 + x] = 0xFF000000;
    p.computePatchMasks();
    // Margins of 10 make a 3 x 3 grid of patches, one bit each at row * 3 + column, set when the
    // patch has no visible pixel: frame 0 sets all but the centre, bit 4; frame 1 sets only the
    // bottom-right, bit 8.
    EXPECT_EQ((std::vector<std::int32_t>{511 & ~(1 << 4), 1 << 8}), p.patchMasks());
    p.setFixedLeft(20);  // no centre column left
    p.computePatchMasks();
    // Left 20 plus right 10 equals the frame width of 30, so no masks are made.
    EXPECT_TRUE(p.patchMasks().empty());
    p.setFixedLeft(-5);  // would scan left of the frame
    p.computePatchMasks();
    EXPECT_TRUE(p.patchMasks().empty());
}

TEST(PictureFrames, FlipVerticalSwapsRows) {
    Picture p;
    p.resize(1, 3, true);
    p.pixels()[0] = 1, p.pixels()[1] = 2, p.pixels()[2] = 3;
    p.flipVertical();
    // A single column of three pixels: the top and bottom rows swap and the middle stays.
    EXPECT_EQ((std::vector<std::uint32_t>{3, 2, 1}), std::vector<std::uint32_t>(p.pixels(), p.pixels() + 3));
}

}  // namespace
