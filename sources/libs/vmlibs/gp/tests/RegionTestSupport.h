#pragma once
// Shared by the region tests: a fixture that holds the node pool and checks
// that every node went back, and building a region from rectangles.

#include "RegionInvariants.h"
#include "vm/gp/Region.h"
#include "vm/gp/RegularAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace VM::GP {

inline std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
}

}  // namespace VM::GP

namespace RegionTesting {

using VM::GP::Rect;
using VM::GP::Region;
using VM::GP::RegionNode;

class RegionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Region::acquireNodePool());
        m_usedBefore = Region::nodePool().usedElementCount();
    }
    void TearDown() override {
        EXPECT_EQ(m_usedBefore, Region::nodePool().usedElementCount()) << "nodes not given back";
        Region::releaseNodePool();
    }

private:
    std::size_t m_usedBefore = 0;
};

inline Region regionOf(const std::vector<Rect>& rects) {
    Region region;
    for (const Rect& r : rects)
        region.addRect(r);
    return region;
}

}  // namespace RegionTesting
