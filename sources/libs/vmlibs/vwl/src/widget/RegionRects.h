#pragma once
// Visiting the rectangles of a region that matter for a bound: a single
// rectangle as it is, all of them when the bound holds the region, else only
// those that meet the bound.

#include "vm/gp/Region.h"

namespace VM::VWL::DETAIL {

template <class F>
void forEachRectNear(const GP::Region& region, const GP::Rect& bound, F&& visit) {
    if (region.isEmpty())
        return;
    if (region.isSingleRect()) {
        visit(region.bounds());
        return;
    }
    if (bound.contains(region.bounds())) {
        for (const GP::RegionNode* node = region.firstNode(); node; node = node->next)
            visit(node->rect);
        return;
    }
    for (const GP::RegionNode* node = region.nextIntersectingRect(nullptr, bound); node;
         node = region.nextIntersectingRect(node, bound))
        visit(node->rect);
}

// Every rectangle of the region, in order.
template <class F>
void forEachRect(const GP::Region& region, F&& visit) {
    if (region.isEmpty())
        return;
    if (region.isSingleRect()) {
        visit(region.bounds());
        return;
    }
    for (const GP::RegionNode* node = region.firstNode(); node; node = node->next)
        visit(node->rect);
}

}  // namespace VM::VWL::DETAIL
