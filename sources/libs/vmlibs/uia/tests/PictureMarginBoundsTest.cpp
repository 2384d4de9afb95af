// Fixed margins, frame counts and destinations come from a style sheet and may
// hold anything: each is checked against the picture before any arithmetic,
// so that values near INT_MAX, negative or larger than the picture give a
// defined result (no patches, nothing drawn) instead of wrapping into reads
// outside the picture.

#include "vm/uia/Picture.h"
#include "vm/uia/PictureCombiner.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <optional>

namespace {

using VM::GP::Rect;
using VM::UIA::Picture;

Rect rect(int l, int t, int r, int b) {
    Rect x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    return x;
}

constexpr std::uint32_t kBackground = 0x11111111u;
constexpr int kTargetSide = 20;

struct Margins {
    int top = 2, bottom = 2, left = 2, right = 2;
};

struct Case {
    const char* name;
    Margins margins;
    int frameCount = 0;
    int frameOrientation = 1;
    Rect destination = rect(0, 0, 16, 16);
    std::optional<Rect> clip;
    std::size_t masks = 0;  // patch masks made; 0 when the margins are refused
    bool draws = false;     // whether anything lands in the target
};

Case valid(const char* name) {
    Case c{name};
    c.masks = 1;
    c.draws = true;
    return c;
}

Case refused(const char* name, Margins margins) {
    Case c{name};
    c.margins = margins;
    return c;
}

// An opaque 10 x 10 picture that says it has alpha, so that patch masks are
// computed, with every fixed margin in use.
void makeSource(Picture& source, const Case& c) {
    ASSERT_TRUE(source.resize(10, 10, true));
    source.fill(0xFF204060u);
    source.setHasAlpha(true);
    source.setFrameCount(c.frameCount);
    source.setFrameOrientation(c.frameOrientation);
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    source.setFixedTop(c.margins.top);
    source.setFixedBottom(c.margins.bottom);
    source.setFixedLeft(c.margins.left);
    source.setFixedRight(c.margins.right);
}

std::vector<Case> cases() {
    std::vector<Case> all = {
        valid("margins inside the picture"),
        refused("left and right at INT_MAX", {2, 2, INT_MAX, INT_MAX}),
        refused("top and bottom at INT_MAX", {INT_MAX, INT_MAX, 2, 2}),
        refused("left at INT_MAX alone", {2, 2, INT_MAX, 0}),
        refused("bottom at INT_MAX alone", {0, INT_MAX, 2, 2}),
        refused("right at INT_MIN", {2, 2, 2, INT_MIN}),
        refused("left negative", {2, 2, -2, 2}),
        refused("top and bottom wider than the picture", {6, 6, 2, 2}),
        refused("left and right leaving no centre", {2, 2, 5, 5}),
    };
    Case oneCentre = valid("left and right leaving a centre of one pixel");
    oneCentre.margins = {2, 2, 5, 4};
    all.push_back(oneCentre);
    Case strip = refused("margins wider than one frame of a strip", {2, 2, 3, 3});
    strip.frameCount = 2;
    strip.frameOrientation = 2;
    all.push_back(strip);
    Case manyFrames = refused("frame count at INT_MAX", {1, 1, 1, 1});
    manyFrames.frameCount = INT_MAX;
    all.push_back(manyFrames);
    Case negativeCount = valid("negative frame count: one frame");
    negativeCount.frameCount = INT_MIN;
    all.push_back(negativeCount);
    Case everywhere = valid("destination over all of int32, cut to the target");
    everywhere.destination = rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    everywhere.clip = rect(0, 0, 16, 16);
    all.push_back(everywhere);
    Case farAway = valid("destination at the far end of int32");
    farAway.destination = rect(INT_MAX - 5, INT_MAX - 5, INT_MAX, INT_MAX);
    farAway.draws = false;
    all.push_back(farAway);
    Case hugeClip = valid("clip over all of int32");
    hugeClip.clip = rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    all.push_back(hugeClip);
    return all;
}

TEST(MarginBounds, PatchMasksAndNineSliceDrawingStayInsideThePicture) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Picture source;
        makeSource(source, c);
        source.computePatchMasks();
        EXPECT_EQ(c.masks, source.patchMasks().size());

        Picture target;
        ASSERT_TRUE(target.resize(kTargetSide, kTargetSide, true));
        target.fill(kBackground);
        VM::UIA::copyPictureNineSlice(target, c.destination, source, 0, c.clip ? &*c.clip : nullptr);
        EXPECT_FALSE(target.clipActive());
        // Only the destination (within the clip) may change, and a drawn one is covered whole.
        const Rect& d = c.destination;
        const Rect limit = c.clip ? *c.clip : d;
        for (int y = 0; y < kTargetSide; ++y) {
            for (int x = 0; x < kTargetSide; ++x) {
                const bool inside = x >= d.left && x < d.right && y >= d.top && y < d.bottom && x >= limit.left &&
                                    x < limit.right && y >= limit.top && y < limit.bottom;
                const std::uint32_t expected = c.draws && inside ? 0xFF204060u : kBackground;
                ASSERT_EQ(expected, target.pixels()[y * kTargetSide + x]) << x << ", " << y;
            }
        }
    }
}

// Scaled copies keep their margins' sign and size in int32, however far the
// factor takes them; the draw then refuses those that no longer fit.
TEST(MarginBounds, ScaledMarginsAreHeldToInt32) {
    const struct {
        const char* name;
        int margin;
        float factor;
        int scaled;
    } cases[] = {
        {"ordinary", 3, 2.0f, 6},
        {"INT_MAX doubled", INT_MAX, 2.0f, INT_MAX},
        {"INT_MIN doubled", INT_MIN, 2.0f, INT_MIN},
        {"large, halved", 1 << 30, 0.5f, 1 << 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture source;
        ASSERT_TRUE(source.resize(4, 4, true));
        source.fill(0);
        source.setFixedTopBottom(true);
        source.setFixedTop(c.margin);
        const auto scaled = source.createScaled(c.factor, true);
        ASSERT_NE(nullptr, scaled);
        EXPECT_EQ(c.scaled, scaled->fixedTop());
    }
}

}  // namespace
