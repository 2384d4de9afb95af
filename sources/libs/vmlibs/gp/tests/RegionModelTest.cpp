// Every region operation against a plain pixel bitmap, on random rectangles.

#include "RegionPixels.h"
#include "RegionTestSupport.h"

#include "vm/gp/Region.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

namespace {

using namespace RegionTesting;

// Each test runs this many random cases from a fixed seed, so a failure repeats at the same round.
constexpr int kRounds = 2000;

// Joins the rectangles with spaces using Rect's stream operator, for failure messages.
std::string describe(const std::vector<Rect>& rects) {
    std::ostringstream out;
    for (const Rect& r : rects)
        out << r << ' ';
    return out.str();
}

::testing::AssertionResult holds(const Region& region, const Pixels& expected) {
    // A broken region is reported with its invariant message before any pixel comparison.
    // Otherwise the rasterised rectangles must match the expected pixels exactly.
    const std::string broken = invariantError(region);
    if (!broken.empty())
        return ::testing::AssertionFailure() << broken << ": " << describe(rectsOf(region));
    if (!(pixelsOf(rectsOf(region)) == expected))
        return ::testing::AssertionFailure() << "other pixels: " << describe(rectsOf(region));
    return ::testing::AssertionSuccess();
}

class RandomRects {
public:
    explicit RandomRects(std::uint32_t seed) : m_rng(seed) {}

    // Takes mt19937 output modulo n, giving 0 to n-1; n must be positive.
    int below(int n) { return static_cast<int>(m_rng() % static_cast<std::uint32_t>(n)); }

    // Mostly small rectangles on a coarse grid so edges often meet; now and then empty.
    Rect next() {
        // Left and top are 0 to 31 and width and height 0 to 11, clipped at 32. For example, left
        // 30 with width 5 gives right 32, and width 0 gives an empty rectangle.
        const int left = below(32);
        const int top = below(32);
        const int width = below(12);
        const int height = below(12);
        return Rect{left, top, std::min(32, left + width), std::min(32, top + height)};
    }

    std::vector<Rect> several(int maxCount) {
        // The count runs from 0 to maxCount, so empty lists occur too.
        std::vector<Rect> rects(static_cast<std::size_t>(below(maxCount + 1)));
        for (Rect& r : rects)
            r = next();
        return rects;
    }

private:
    std::mt19937 m_rng;
};

// Built rectangle by rectangle in place.
Region byAddRect(const std::vector<Rect>& rects, int round) {
    Region region;
    std::vector<Rect> added;
    for (const Rect& r : rects) {
        region.addRect(r);
        added.push_back(r);
        // Checks after every single add, so the first step that breaks the region is reported.
        // EXPECT keeps the loop going.
        EXPECT_TRUE(holds(region, pixelsOf(added))) << "round " << round << " after adding " << describe(added);
    }
    return region;
}

// Built through the band sweep.
Region byUnite(const std::vector<Rect>& rects) {
    Region region;
    for (const Rect& r : rects)
        Region::unite(region, region, Region(r));
    return region;
}

using RegionModel = RegionFixture;

TEST_F(RegionModel, AddRectAndUniteBuildTheSameRegions) {
    RandomRects random(20261212);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<Rect> rects = random.several(14);
        const Region added = byAddRect(rects, round);
        const Region united = byUnite(rects);
        ASSERT_TRUE(holds(united, pixelsOf(rects))) << "round " << round << ": " << describe(rects);
        // The banded form of a pixel set is unique, so both ways must agree node for node.
        ASSERT_EQ(rectsOf(added), rectsOf(united)) << "round " << round << ": " << describe(rects);
    }
}

TEST_F(RegionModel, UniteAndIntersectInEveryPlacementOfTheResult) {
    RandomRects random(7);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<Rect> ra = random.several(8);
        const std::vector<Rect> rb = random.several(8);
        const Pixels pa = pixelsOf(ra);
        const Pixels pb = pixelsOf(rb);
        const Region a = byAddRect(ra, round);
        const Region b = byUnite(rb);
        const std::string what = "round " + std::to_string(round) + ": " + describe(ra) + "| " + describe(rb);

        // Op 0 is unite and op 1 is intersect. Each runs with a destination that already holds
        // other rectangles, one aliasing a, one aliasing b, and one where all three are the same.
        // A region united or intersected with itself must equal a.
        for (int op = 0; op < 2; ++op) {
            const auto apply = op == 0 ? &Region::unite : &Region::intersect;
            const Pixels expected = op == 0 ? (pa | pb) : (pa & pb);

            Region fresh = byUnite(random.several(3));
            apply(fresh, a, b);
            ASSERT_TRUE(holds(fresh, expected)) << op << " " << what;

            Region intoA = a;
            apply(intoA, intoA, b);
            ASSERT_TRUE(holds(intoA, expected)) << op << " into a " << what;

            Region intoB = b;
            apply(intoB, a, intoB);
            ASSERT_TRUE(holds(intoB, expected)) << op << " into b " << what;

            Region self = a;
            apply(self, self, self);
            ASSERT_TRUE(holds(self, pa)) << op << " self " << what;
        }
    }
}

TEST_F(RegionModel, CopyAndTranslate) {
    RandomRects random(99);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<Rect> rects = random.several(10);
        const Region source = byUnite(rects);
        Region destination = byAddRect(random.several(10), round);
        // The destination already holds up to ten rectangles, which copyTo must replace
        // completely.
        source.copyTo(destination);
        ASSERT_TRUE(holds(destination, pixelsOf(rects))) << "round " << round;
        EXPECT_EQ(source.bounds(), destination.bounds());

        // below(17) gives 0 to 16, so both offsets lie in -8 to 8.
        const int dx = random.below(17) - 8;
        const int dy = random.below(17) - 8;
        destination.translate(dx, dy);
        ASSERT_TRUE(holds(destination, pixelsOf(rects).moved(dx, dy))) << "round " << round;
    }
}

TEST_F(RegionModel, ClassifyRectAndNextIntersectingRect) {
    RandomRects random(4242);
    for (int round = 0; round < kRounds; ++round) {
        const std::vector<Rect> rects = random.several(10);
        const Region region = byAddRect(rects, round);
        const Pixels pixels = pixelsOf(rects);
        for (int probe = 0; probe < 12; ++probe) {
            const Rect r = random.next();
            const std::string what =
                "round " + std::to_string(round) + " probe " + describe({r}) + " in " + describe(rectsOf(region));

            const auto [in, all] = pixels.coverage(r);
            // Outside when no pixel of r is covered, Inside when all are, otherwise PartlyInside.
            // An empty probe has in == 0 and counts as Outside.
            const int expected = in == 0     ? Region::RectOutside
                                 : in == all ? Region::RectInside
                                             : Region::RectPartlyInside;
            ASSERT_EQ(expected, region.classifyRect(r)) << what;

            // Brute force: the nodes whose interiors overlap r, where merely touching edges do not
            // count. Walking nextIntersectingRect from nullptr must give exactly these nodes in
            // node order.
            std::vector<Rect> meeting;
            for (const RegionNode* node = region.firstNode(); node; node = node->next) {
                const Rect& n = node->rect;
                if (r.left < n.right && n.left < r.right && r.top < n.bottom && n.top < r.bottom)
                    meeting.push_back(n);
            }
            std::vector<Rect> walked;
            for (const RegionNode* node = region.nextIntersectingRect(nullptr, r); node;
                 node = region.nextIntersectingRect(node, r))
                walked.push_back(node->rect);
            ASSERT_EQ(meeting, walked) << what;
        }
    }
}

}  // namespace
