#pragma once
// Node-list primitives shared by the region operations.

#include "vm/gp/Region.h"

namespace VM::GP {

struct RegionNodes {
    static RegionNode*& first(Region& region) { return region.m_first; }
    static RegionNode*& last(Region& region) { return region.m_last; }
    static Rect& bounds(Region& region) { return region.m_bounds; }

    // Both throw std::bad_alloc when the pool has no node left.
    static RegionNode* append(Region& region, const Rect& rect);
    static RegionNode* insertBefore(Region& region, RegionNode* before, const Rect& rect);
    static void remove(Region& region, RegionNode* node);
    // Removes the nodes from `from` up to, not including, `end`.
    static void removeRange(Region& region, RegionNode* from, RegionNode* end);
    // Hands every node and the bounds of `from` over to `to`, whose own nodes are freed.
    static void moveAll(Region& to, Region& from);

    // The first node after `band` with another top (null at the end).
    static const RegionNode* bandEnd(const RegionNode* band);
    static RegionNode* bandEnd(RegionNode* band);
    // The first node of the band before `band` (null for the first band).
    static RegionNode* previousBand(RegionNode* band);

    // Merges `band` into `previous` when it continues it downward with the
    // same intervals; answers whether it did (the nodes of `band` are then gone).
    static bool coalesce(Region& region, RegionNode* previous, RegionNode* band);

    // Bounds = bounding box of the nodes, all zero without nodes.
    static void updateBounds(Region& region);
};

}  // namespace VM::GP
