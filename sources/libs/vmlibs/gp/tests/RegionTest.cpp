/*
 * Checks Region's band operations (union, intersection, adding a rectangle, classifying, walking
 * nodes, copying, clearing, translating, copying and moving) against hand-written lists of
 * expected rectangles. Each TEST_F runs under RegionFixture, which acquires the node pool and, at
 * teardown, compares the pool's used element count with the count before the test, so every case
 * also checks that no node is kept. Results are compared through rectsOf, and invariantError must
 * return an empty string for each result. Expected lists are written band by band, top to bottom,
 * with each band's intervals ordered by left.
 */
#include "RegionTestSupport.h"

#include "vm/gp/Region.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace RegionTesting;
using Rects = std::vector<Rect>;

// Two overlapping squares whose union splits into three bands: rows 0–5 span x 0–10, rows 5–10
// span x 0–15 and rows 10–15 span x 5–15, as the matching Unite case shows.
const Rects kThreeBands = {{0, 0, 10, 10}, {5, 5, 15, 15}};

// Rect fields are left, top, right, bottom, and the rectangle is empty when it has zero or
// negative width or height: right equals left, bottom equals top, or right (2) is less than left
// (3).
TEST(Rect, EmptinessAndContainment) {
    EXPECT_TRUE((Rect{0, 0, 0, 5}).isEmpty());
    EXPECT_TRUE((Rect{0, 5, 5, 5}).isEmpty());
    EXPECT_TRUE((Rect{3, 0, 2, 5}).isEmpty());
    EXPECT_FALSE((Rect{0, 0, 1, 1}).isEmpty());

    // Equal rectangles count as contained, while an inner rectangle one pixel past any edge (right
    // 11, left -1) does not.
    const struct {
        Rect outer;
        Rect inner;
        bool contains;
    } cases[] = {
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, true},
        {{0, 0, 10, 10}, {5, 5, 11, 6}, false},
        {{0, 0, 10, 10}, {-1, 2, 4, 4}, false},
        {{0, 0, 10, 10}, {3, 3, 3, 3}, true},  // an empty rectangle inside the edges
        {{0, 0, 10, 10}, {30, 30, 30, 30}, false},
        {{5, 5, 5, 5}, {5, 5, 5, 5}, false},  // an empty rectangle contains nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.contains, c.outer.contains(c.inner)) << c.outer << " " << c.inner;
}

using RegionOps = RegionFixture;

TEST_F(RegionOps, Unite) {
    const struct {
        Rects a;
        Rects b;
        Rects expected;
    } cases[] = {
        // touching intervals merge
        {{{0, 0, 10, 10}}, {{10, 0, 20, 10}}, {{0, 0, 20, 10}}},
        // touching bands coalesce
        {{{0, 0, 10, 10}}, {{0, 10, 10, 20}}, {{0, 0, 10, 20}}},
        {{{0, 0, 10, 10}}, {{5, 5, 15, 15}}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {{}, {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
        {{{1, 2, 3, 4}}, {}, {{1, 2, 3, 4}}},
        {{}, {}, {}},
        {{{0, 0, 10, 10}}, {{2, 2, 4, 4}, {6, 6, 8, 8}}, {{0, 0, 10, 10}}},
        {{{2, 2, 4, 4}, {6, 6, 8, 8}}, {{0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {{{0, 0, 2, 2}}, {{5, 5, 7, 7}}, {{0, 0, 2, 2}, {5, 5, 7, 7}}},
        {{{0, 0, 2, 2}}, {{5, 0, 7, 2}}, {{0, 0, 2, 2}, {5, 0, 7, 2}}},
        // filling the gap between two intervals joins all three
        {{{0, 0, 2, 2}, {5, 0, 7, 2}}, {{2, 0, 5, 2}}, {{0, 0, 7, 2}}},
    };
    for (const auto& c : cases) {
        const Region a = regionOf(c.a);
        const Region b = regionOf(c.b);
        // The destination starts with unrelated content, so each case shows that unite replaces
        // what was there rather than adding to it; the fixture then confirms the replaced nodes
        // went back to the pool.
        Region result = regionOf({{100, 100, 101, 101}, {100, 200, 300, 300}});
        Region::unite(result, a, b);
        EXPECT_EQ(c.expected, rectsOf(result));
        EXPECT_EQ("", invariantError(result));
    }
}

TEST_F(RegionOps, Intersect) {
    const struct {
        Rects a;
        Rects b;
        Rects expected;
    } cases[] = {
        {{{0, 0, 10, 10}}, {{10, 0, 20, 10}}, {}},  // touching only
        {{{0, 0, 10, 10}}, {{5, 5, 15, 15}}, {{5, 5, 10, 10}}},
        {{}, {{0, 0, 10, 10}}, {}},
        {kThreeBands, {{0, 0, 20, 20}}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {kThreeBands, {{4, 4, 6, 12}}, {{4, 4, 6, 10}, {5, 10, 6, 12}}},
        {kThreeBands, {{12, 0, 14, 4}}, {}},
        {kThreeBands,
         {{0, 0, 2, 20}, {12, 0, 20, 20}},
         {{0, 0, 2, 5}, {0, 5, 2, 10}, {12, 5, 15, 10}, {12, 10, 15, 15}}},
    };
    for (const auto& c : cases) {
        const Region a = regionOf(c.a);
        const Region b = regionOf(c.b);
        // As in Unite, a non-empty destination proves the old content is discarded.
        Region result = regionOf({{100, 100, 101, 101}});
        Region::intersect(result, a, b);
        EXPECT_EQ(c.expected, rectsOf(result));
        EXPECT_EQ("", invariantError(result));
        // An empty intersection must also reset the bounds to a default Rect, not leave the
        // destination's old bounds.
        if (c.expected.empty()) {
            EXPECT_EQ(Rect{}, result.bounds());
        }
    }
}

// The expected results are computed first into separate regions; the loop then makes the
// destination alias the first operand (which 0) and then the second (which 1).
TEST_F(RegionOps, ResultMayBeAnOperand) {
    const Rects a = kThreeBands;
    const Rects b = {{8, 0, 12, 20}};
    Region expectedUnion;
    Region::unite(expectedUnion, regionOf(a), regionOf(b));
    Region expectedIntersection;
    Region::intersect(expectedIntersection, regionOf(a), regionOf(b));

    for (int which = 0; which < 2; ++which) {
        Region ra = regionOf(a);
        Region rb = regionOf(b);
        Region& result = which == 0 ? ra : rb;
        Region::unite(result, ra, rb);
        EXPECT_EQ(rectsOf(expectedUnion), rectsOf(result)) << which;

        // Both operands are rebuilt because the unite just overwrote one of them through the
        // alias.
        ra = regionOf(a);
        rb = regionOf(b);
        Region::intersect(result, ra, rb);
        EXPECT_EQ(rectsOf(expectedIntersection), rectsOf(result)) << which;
    }

    // All three arguments are one object, and the union or intersection of a region with itself
    // must leave it unchanged.
    Region same = regionOf(a);
    Region::unite(same, same, same);
    EXPECT_EQ(rectsOf(regionOf(a)), rectsOf(same));
    Region::intersect(same, same, same);
    EXPECT_EQ(rectsOf(regionOf(a)), rectsOf(same));
}

// The nodes column pins how many nodes addRect leaves. The count can differ for the same shape: an
// enclosed or empty rectangle, or one covering the whole region, leaves 0, while extending a
// rectangle by one touching above or below leaves 1 even though the result is still a single
// rectangle.
TEST_F(RegionOps, AddRect) {
    const struct {
        Rects start;
        Rect added;
        Rects expected;
        std::int64_t nodes;
    } cases[] = {
        {{{0, 0, 10, 10}}, {2, 2, 4, 4}, {{0, 0, 10, 10}}, 0},
        {{{0, 0, 10, 10}}, {-5, -5, 20, 20}, {{-5, -5, 20, 20}}, 0},
        {{{0, 0, 10, 10}}, {3, 3, 3, 9}, {{0, 0, 10, 10}}, 0},
        {{}, {1, 1, 2, 2}, {{1, 1, 2, 2}}, 0},
        {{{0, 0, 10, 10}}, {0, 10, 10, 20}, {{0, 0, 10, 20}}, 1},
        {{{0, 0, 10, 10}}, {0, -10, 10, 0}, {{0, -10, 10, 10}}, 1},
        {{{0, 0, 10, 10}}, {5, 5, 15, 15}, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}, 3},
        // into a gap between two bands, growing the band below upward
        {{{0, 0, 10, 5}, {0, 8, 10, 12}}, {0, 5, 10, 8}, {{0, 0, 10, 12}}, 1},
        // splits a band at both ends and merges into its intervals
        {{{0, 0, 2, 10}, {6, 0, 8, 10}},
         {2, 3, 6, 6},
         {{0, 0, 2, 3}, {6, 0, 8, 3}, {0, 3, 8, 6}, {0, 6, 2, 10}, {6, 6, 8, 10}},
         5},
        // a band already covering the rows leaves the region unchanged
        {{{0, 0, 10, 5}, {20, 0, 30, 5}}, {22, 1, 28, 4}, {{0, 0, 10, 5}, {20, 0, 30, 5}}, 2},
    };
    for (const auto& c : cases) {
        Region region = regionOf(c.start);
        region.addRect(c.added);
        EXPECT_EQ(c.expected, rectsOf(region)) << c.added;
        EXPECT_EQ(c.nodes, region.nodeCount()) << c.added;
        EXPECT_EQ("", invariantError(region)) << c.added;
    }
}

// With kThreeBands, (8,8,12,12) is inside because rows 8–10 lie in the 0–15 band and rows 10–12 in
// the 5–15 band; (8,3,12,7) is only partly inside because rows 3–5 end at x 10. A rectangle that
// only touches an edge, such as (10,0,12,4) on single, counts as outside.
TEST_F(RegionOps, ClassifyRect) {
    const Region bands = regionOf(kThreeBands);
    const Region single = regionOf({{0, 0, 10, 10}});
    const struct {
        const Region* region;
        Rect rect;
        int expected;
    } cases[] = {
        {&bands, {0, 0, 5, 5}, Region::RectInside},        {&bands, {8, 8, 12, 12}, Region::RectInside},
        {&bands, {8, 3, 12, 7}, Region::RectPartlyInside}, {&bands, {12, 0, 14, 3}, Region::RectOutside},
        {&bands, {20, 20, 30, 30}, Region::RectOutside},   {&bands, {0, 0, 15, 15}, Region::RectPartlyInside},
        {&bands, {2, 2, 2, 2}, Region::RectOutside},  // an empty rectangle
        {&single, {2, 2, 4, 4}, Region::RectInside},       {&single, {8, 8, 12, 12}, Region::RectPartlyInside},
        {&single, {10, 0, 12, 4}, Region::RectOutside},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.region->classifyRect(c.rect)) << c.rect;
    // A default-constructed region classifies every rectangle as outside.
    EXPECT_EQ(Region::RectOutside, Region().classifyRect({0, 0, 1, 1}));
}

// Four 4×4 squares leave 2-pixel gaps between them. The walk starts by passing nullptr and
// continues by passing the previous node until it returns null. The strips (0,4,10,6) and
// (4,0,6,10) only touch the squares' edges, so they meet no node.
TEST_F(RegionOps, NextIntersectingRectWalksTheNodesThatMeetARectangle) {
    const Region region = regionOf({{0, 0, 4, 4}, {6, 0, 10, 4}, {0, 6, 4, 10}, {6, 6, 10, 10}});
    const struct {
        Rect rect;
        Rects expected;
    } cases[] = {
        {{3, 3, 7, 7}, {{0, 0, 4, 4}, {6, 0, 10, 4}, {0, 6, 4, 10}, {6, 6, 10, 10}}},
        {{5, 0, 9, 10}, {{6, 0, 10, 4}, {6, 6, 10, 10}}},
        {{0, 4, 10, 6}, {}},
        {{4, 0, 6, 10}, {}},
        {{0, 0, 2, 2}, {{0, 0, 4, 4}}},
        {{20, 0, 30, 10}, {}},
    };
    for (const auto& c : cases) {
        Rects met;
        for (const RegionNode* node = region.nextIntersectingRect(nullptr, c.rect); node;
             node = region.nextIntersectingRect(node, c.rect))
            met.push_back(node->rect);
        EXPECT_EQ(c.expected, met) << c.rect;
    }
}

// The destinations start with 0, 0, 3 and 5 nodes, so copyTo must cope with fewer, equal and more
// nodes than the three-band source, and the fixture checks that surplus nodes are returned.
TEST_F(RegionOps, CopyToReusesNodesAndKeepsForms) {
    const Region banded = regionOf(kThreeBands);
    const struct {
        Rects destination;
    } starts[] = {{{}},
                  {{{0, 0, 1, 1}}},
                  {kThreeBands},
                  {{{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 2, 1, 3}, {2, 2, 3, 3}, {0, 4, 1, 5}}}};
    for (const auto& s : starts) {
        Region destination = regionOf(s.destination);
        banded.copyTo(destination);
        EXPECT_EQ(rectsOf(banded), rectsOf(destination));
        EXPECT_EQ(banded.bounds(), destination.bounds());
        EXPECT_EQ("", invariantError(destination));

        // A region built from one rectangle holds no nodes, so copying it must leave the
        // destination with 0 nodes and just its bounds.
        Region single = regionOf({{3, 3, 4, 4}});
        single.copyTo(destination);
        EXPECT_EQ(0, destination.nodeCount());
        EXPECT_EQ((Rect{3, 3, 4, 4}), destination.bounds());

        Region().copyTo(destination);
        EXPECT_TRUE(destination.isEmpty());
    }
    // Copying a region onto itself must keep its bands.
    Region self = regionOf(kThreeBands);
    self.copyTo(self);
    EXPECT_EQ(rectsOf(banded), rectsOf(self));
}

// The bounds of kThreeBands are (0,0,15,15), which is what clear leaves as the region's single
// rectangle.
TEST_F(RegionOps, SetRectClearAndTranslate) {
    Region region = regionOf(kThreeBands);
    region.clear();  // the bounds stay: the region is now their rectangle
    EXPECT_EQ(0, region.nodeCount());
    EXPECT_EQ((Rects{{0, 0, 15, 15}}), rectsOf(region));

    // (4,4,2,8) is empty because right is less than left, so setRect yields an empty region with
    // default bounds, not the given rectangle.
    region.setRect({4, 4, 2, 8});
    EXPECT_TRUE(region.isEmpty());
    EXPECT_EQ(Rect{}, region.bounds());

    // Translating an empty region leaves its bounds at the default Rect rather than moving them.
    region.translate(5, 7);
    EXPECT_EQ(Rect{}, region.bounds());

    region = regionOf(kThreeBands);
    // Each band moves by (-5, 10): the top band (0,0,10,5) becomes (-5,10,5,15), and the bounds
    // move with the bands.
    region.translate(-5, 10);
    EXPECT_EQ((Rects{{-5, 10, 5, 15}, {-5, 15, 10, 20}, {0, 20, 10, 25}}), rectsOf(region));
    EXPECT_EQ((Rect{-5, 10, 10, 25}), region.bounds());
}

// The copy and the assigned region must keep the three bands after the original is reset, so
// neither shares nodes with the original.
TEST_F(RegionOps, CopiesAndMovesOwnTheirNodes) {
    Region original = regionOf(kThreeBands);
    Region copy(original);
    Region assigned;
    assigned = original;
    original.setRect({});
    EXPECT_EQ(rectsOf(regionOf(kThreeBands)), rectsOf(copy));
    EXPECT_EQ(rectsOf(regionOf(kThreeBands)), rectsOf(assigned));

    // Moving transfers all three nodes and leaves the source empty; move assignment then transfers
    // them again.
    Region moved(std::move(copy));
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(3, moved.nodeCount());
    assigned = std::move(moved);
    EXPECT_EQ(3, assigned.nodeCount());
    // Constructing from a Rect sets the bounds to that rectangle.
    EXPECT_EQ((Rect{1, 2, 3, 4}), Region(Rect{1, 2, 3, 4}).bounds());
}

}  // namespace
