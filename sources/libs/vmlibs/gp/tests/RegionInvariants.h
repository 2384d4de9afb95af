#pragma once
// What a region must be, without a test framework, so the fuzz targets can share it: its
// rectangles and its invariants.

#include "vm/gp/Region.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace RegionTesting {

using VM::GP::Rect;
using VM::GP::Region;
using VM::GP::RegionNode;

// The region's rectangles: its nodes, or its bounds when it has none.
inline std::vector<Rect> rectsOf(const Region& region) {
    std::vector<Rect> rects;
    for (const RegionNode* node = region.firstNode(); node; node = node->next)
        rects.push_back(node->rect);
    if (rects.empty() && !region.isEmpty())
        rects.push_back(region.bounds());
    return rects;
}

// Empty means ok; otherwise what is broken. Checks the links, the forms, the
// y-x banding, that intervals in a band neither overlap nor touch, that
// adjacent bands with the same intervals are merged, and the bounds.
inline std::string invariantError(const Region& region) {
    const RegionNode* previous = nullptr;
    std::int64_t count = 0;
    for (const RegionNode* node = region.firstNode(); node; node = node->next, ++count) {
        if (node->previous != previous)
            return "broken previous link";
        previous = node;
    }
    if (previous != region.lastNode() || count != region.nodeCount())
        return "broken last node or count";

    const Rect& bounds = region.bounds();
    if (count == 0) {
        if (bounds.isEmpty() && bounds != Rect{})
            return "empty region with bounds not all zero";
        return "";
    }
    Rect box = region.firstNode()->rect;
    for (const RegionNode* node = region.firstNode(); node; node = node->next) {
        const Rect& r = node->rect;
        if (r.isEmpty())
            return "empty node";
        box = Rect{std::min(box.left, r.left), box.top, std::max(box.right, r.right), r.bottom};
        if (node == region.firstNode())
            continue;
        const Rect& before = node->previous->rect;
        if (r.top == before.top) {
            if (r.bottom != before.bottom)
                return "band with two bottoms";
            if (r.left <= before.right)
                return "intervals overlap or touch";
            continue;
        }
        if (r.top < before.bottom)
            return "bands overlap or out of order";
    }
    // Coalescing: no two bands that touch may have the same intervals.
    for (const RegionNode* band = region.firstNode(); band;) {
        const RegionNode* next = band;
        while (next && next->rect.top == band->rect.top)
            next = next->next;
        if (!next)
            break;
        if (next->rect.top == band->rect.bottom) {
            const RegionNode* p = band;
            const RegionNode* q = next;
            while (p != next && q && q->rect.top == next->rect.top && p->rect.left == q->rect.left &&
                   p->rect.right == q->rect.right) {
                p = p->next;
                q = q->next;
            }
            if (p == next && (!q || q->rect.top != next->rect.top))
                return "touching bands with the same intervals";
        }
        band = next;
    }
    if (box != bounds)
        return "bounds are not the bounding box";
    if (count == 1 && region.firstNode()->rect != bounds)
        return "single node differs from the bounds";
    return "";
}

}  // namespace RegionTesting
