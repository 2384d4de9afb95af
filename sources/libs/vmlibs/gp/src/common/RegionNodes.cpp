#include "common/RegionNodes.h"

#include "vm/gp/RegularAllocator.h"

#include <algorithm>
#include <new>

namespace VM::GP {

namespace {

RegionNode* newNode(const Rect& rect) {
    void* memory = Region::nodePool().allocate();
    auto* node = new (memory) RegionNode;
    node->rect = rect;
    return node;
}

}  // namespace

RegionNode* RegionNodes::append(Region& region, const Rect& rect) {
    RegionNode* node = newNode(rect);
    node->previous = region.last_;
    (region.last_ ? region.last_->next : region.first_) = node;
    region.last_ = node;
    ++region.count_;
    return node;
}

RegionNode* RegionNodes::insertBefore(Region& region, RegionNode* before, const Rect& rect) {
    if (!before)
        return append(region, rect);
    RegionNode* node = newNode(rect);
    node->previous = before->previous;
    node->next = before;
    (before->previous ? before->previous->next : region.first_) = node;
    before->previous = node;
    ++region.count_;
    return node;
}

void RegionNodes::remove(Region& region, RegionNode* node) {
    (node->previous ? node->previous->next : region.first_) = node->next;
    (node->next ? node->next->previous : region.last_) = node->previous;
    --region.count_;
    Region::freeNode(node);
}

void RegionNodes::removeRange(Region& region, RegionNode* from, RegionNode* end) {
    while (from != end) {
        RegionNode* next = from->next;
        remove(region, from);
        from = next;
    }
}

void RegionNodes::moveAll(Region& to, Region& from) {
    to.clear();
    to.first_ = from.first_;
    to.last_ = from.last_;
    to.count_ = from.count_;
    to.bounds_ = from.bounds_;
    from.first_ = from.last_ = nullptr;
    from.count_ = 0;
    from.bounds_ = Rect{};
}

const RegionNode* RegionNodes::bandEnd(const RegionNode* band) {
    const RegionNode* node = band;
    while (node && node->rect.top == band->rect.top)
        node = node->next;
    return node;
}

RegionNode* RegionNodes::bandEnd(RegionNode* band) {
    return const_cast<RegionNode*>(bandEnd(static_cast<const RegionNode*>(band)));
}

RegionNode* RegionNodes::previousBand(RegionNode* band) {
    RegionNode* node = band->previous;
    while (node && node->previous && node->previous->rect.top == node->rect.top)
        node = node->previous;
    return node;
}

bool RegionNodes::coalesce(Region& region, RegionNode* previous, RegionNode* band) {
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
    if (p != band || b != end)
        return false;
    const std::int32_t bottom = band->rect.bottom;
    for (RegionNode* node = previous; node != band; node = node->next)
        node->rect.bottom = bottom;
    removeRange(region, band, const_cast<RegionNode*>(end));
    return true;
}

void RegionNodes::updateBounds(Region& region) {
    if (!region.first_) {
        region.bounds_ = Rect{};
        return;
    }
    Rect box = region.first_->rect;
    for (const RegionNode* node = region.first_->next; node; node = node->next) {
        box.left = std::min(box.left, node->rect.left);
        box.right = std::max(box.right, node->rect.right);
    }
    box.bottom = region.last_->rect.bottom;
    region.bounds_ = box;
}

}  // namespace VM::GP
