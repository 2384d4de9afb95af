/*
 * Implements the list primitives that the region operations use on Region's private fields.
 * Insertion takes memory from the shared node pool and keeps the count in step, while removal
 * returns the node through Region::freeNode. None of these calls check ordering or update bounds.
 * Callers keep bands sorted by top and intervals within a band sorted by left edge, and they call
 * updateBounds when they rebuild a list. bandEnd and previousBand find band limits by comparing
 * tops. coalesce joins a band into the one above it.
 */
#include "common/RegionNodes.h"

#include "vm/gp/RegularAllocator.h"

#include <algorithm>
#include <new>

namespace VM::GP {

namespace {

// Placement-constructed in pool memory, which is why Region::freeNode calls the destructor
// explicitly.
RegionNode* newNode(const Rect& rect) {
    void* memory = Region::nodePool().allocate();
    auto* node = new (memory) RegionNode;
    node->rect = rect;
    return node;
}

}  // namespace

RegionNode* RegionNodes::append(Region& region, const Rect& rect) {
    RegionNode* node = newNode(rect);
    node->previous = region.m_last;
    (region.m_last ? region.m_last->next : region.m_first) = node;
    region.m_last = node;
    ++region.m_count;
    return node;
}

RegionNode* RegionNodes::insertBefore(Region& region, RegionNode* before, const Rect& rect) {
    // Null means past the last node, matching bandEnd's null, so the add-rectangle code can insert
    // at a band end that is the list end.
    if (!before)
        return append(region, rect);
    RegionNode* node = newNode(rect);
    node->previous = before->previous;
    node->next = before;
    (before->previous ? before->previous->next : region.m_first) = node;
    before->previous = node;
    ++region.m_count;
    return node;
}

// The node must belong to region. The head or tail pointers are fixed when it sits at either end.
void RegionNodes::remove(Region& region, RegionNode* node) {
    (node->previous ? node->previous->next : region.m_first) = node->next;
    (node->next ? node->next->previous : region.m_last) = node->previous;
    --region.m_count;
    Region::freeNode(node);
}

void RegionNodes::removeRange(Region& region, RegionNode* from, RegionNode* end) {
    while (from != end) {
        // Saved first, because remove frees the node.
        RegionNode* next = from->next;
        remove(region, from);
        from = next;
    }
}

// to and from must differ, since clearing to would otherwise free the nodes being moved; Region's
// move assignment checks this.
void RegionNodes::moveAll(Region& to, Region& from) {
    to.clear();
    to.m_first = from.m_first;
    to.m_last = from.m_last;
    to.m_count = from.m_count;
    to.m_bounds = from.m_bounds;
    from.m_first = from.m_last = nullptr;
    from.m_count = 0;
    from.m_bounds = Rect{};
}

// Works from any node of a band, because it compares against the starting node's top. A null band
// yields null.
const RegionNode* RegionNodes::bandEnd(const RegionNode* band) {
    const RegionNode* node = band;
    while (node && node->rect.top == band->rect.top)
        node = node->next;
    return node;
}

RegionNode* RegionNodes::bandEnd(RegionNode* band) {
    return const_cast<RegionNode*>(bandEnd(static_cast<const RegionNode*>(band)));
}

// band must be the first node of its band. The walk goes back past the node above it to the first
// node with that node's top.
RegionNode* RegionNodes::previousBand(RegionNode* band) {
    RegionNode* node = band->previous;
    while (node && node->previous && node->previous->rect.top == node->rect.top)
        node = node->previous;
    return node;
}

// Example: previous covers rows [0,5) with {[0,4),[6,10)} and band covers [5,8) with the same
// intervals. The previous nodes get bottom 8 and band's nodes are freed. With a different interval
// count, the lists do not end together, and the answer is false.
bool RegionNodes::coalesce(Region& region, RegionNode* previous, RegionNode* band) {
    // A null previous is the normal case for the first band a writer produces.
    if (!previous || !band || previous->rect.bottom != band->rect.top)
        return false;
    const RegionNode* p = previous;
    const RegionNode* b = band;
    const RegionNode* end = bandEnd(band);
    // `previous` ends where `band` begins, so walking it stops at `band`.
    for (; p != band && b != end; p = p->next, b = b->next) {
        if (p->rect.left != b->rect.left || p->rect.right != b->rect.right)
            return false;
    }
    // Both bands must run out together; a longer band on either side means they differ.
    if (p != band || b != end)
        return false;
    const std::int32_t bottom = band->rect.bottom;
    for (RegionNode* node = previous; node != band; node = node->next)
        node->rect.bottom = bottom;
    removeRange(region, band, const_cast<RegionNode*>(end));
    return true;
}

// The top comes from the first node and the bottom from the last, because bands are ordered by
// top. Left and right need the full scan.
void RegionNodes::updateBounds(Region& region) {
    if (!region.m_first) {
        region.m_bounds = Rect{};
        return;
    }
    Rect box = region.m_first->rect;
    for (const RegionNode* node = region.m_first->next; node; node = node->next) {
        box.left = std::min(box.left, node->rect.left);
        box.right = std::max(box.right, node->rect.right);
    }
    box.bottom = region.m_last->rect.bottom;
    region.m_bounds = box;
}

}  // namespace VM::GP
