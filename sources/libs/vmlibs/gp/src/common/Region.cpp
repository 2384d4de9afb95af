/*
 * Region keeps a set of rectangles as a doubly linked list of nodes grouped into bands, where a
 * band is a run of nodes sharing a top edge, together with a node count and bounds. A region with
 * no nodes is described by its bounds alone, which are all zero when it is empty. Every node comes
 * from one process-wide pool, and freeNode hands nodes back to it. copyTo reuses the destination's
 * nodes, while moves transfer the whole list. classifyRect and nextIntersectingRect walk the bands
 * from the top, relying on that ordering to stop early.
 */
#include "vm/gp/Region.h"

#include "common/RegionNodes.h"
#include "vm/gp/RegularAllocator.h"

namespace VM::GP {

// The lambda runs once, on the first call. Only the element size is set; every other setting keeps
// its default.
DA::RegularAllocator& Region::nodePool() {
    // Never destroyed, so regions in static objects can still return their nodes at exit.
    static DA::RegularAllocator* const pool = [] {
        DA::RegularAllocator::tSettings settings;
        settings.elementSize = sizeof(RegionNode);
        return new DA::RegularAllocator(settings);
    }();
    return *pool;
}

// Answers false when the pool cannot get its first block. Each successful call needs a matching
// releaseNodePool.
bool Region::acquireNodePool() { return nodePool().acquire(); }

void Region::releaseNodePool() { nodePool().release(); }

// Nodes are placement-constructed in pool memory, so the destructor is run by hand before the
// memory goes back. Null is ignored.
void Region::freeNode(RegionNode* node) {
    if (!node)
        return;
    node->~RegionNode();
    nodePool().free(node);
}

Region::Region(const Rect& rect) { setRect(rect); }

Region::Region(const Region& other) { other.copyTo(*this); }

// The source is left with no nodes and zero bounds, so its destructor frees nothing that now
// belongs to this region.
Region::Region(Region&& other) noexcept
    : m_first(other.m_first), m_last(other.m_last), m_count(other.m_count), m_bounds(other.m_bounds) {
    other.m_first = other.m_last = nullptr;
    other.m_count = 0;
    other.m_bounds = Rect{};
}

// Self-assignment is harmless because copyTo returns early when the destination is the source.
Region& Region::operator=(const Region& other) {
    other.copyTo(*this);
    return *this;
}

Region& Region::operator=(Region&& other) noexcept {
    if (this != &other)
        RegionNodes::moveAll(*this, other);
    return *this;
}

Region::~Region() { clear(); }

// Leaves m_bounds untouched; setRect and moveAll set the bounds after calling this.
void Region::clear() {
    RegionNode* node = m_first;
    while (node) {
        RegionNode* next = node->next;
        freeNode(node);
        node = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
}

void Region::setRect(const Rect& rect) {
    clear();
    // Every empty rectangle is stored as all-zero bounds, so empty regions look alike.
    m_bounds = rect.isEmpty() ? Rect{} : rect;
}

void Region::copyTo(Region& destination) const {
    if (&destination == this)
        return;
    if (isSingleRect()) {
        destination.setRect(m_bounds);
        return;
    }
    // Reuse the destination's nodes before asking the pool for more.
    RegionNode* target = destination.m_first;
    for (const RegionNode* node = m_first; node; node = node->next) {
        if (target) {
            target->rect = node->rect;
            target = target->next;
        } else {
            RegionNodes::append(destination, node->rect);
        }
    }
    // Destination nodes beyond the source's count are freed. For example, with 3 source nodes and
    // 5 destination nodes, the first 3 are overwritten and the last 2 are removed.
    if (target) {
        RegionNodes::removeRange(destination, target, nullptr);
    }
    destination.m_bounds = m_bounds;
}

void Region::translate(std::int32_t dx, std::int32_t dy) {
    // Skipping empty regions keeps their bounds all zero instead of moving them.
    if (isEmpty())
        return;
    const auto move = [dx, dy](Rect& r) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    };
    move(m_bounds);
    for (RegionNode* node = m_first; node; node = node->next)
        move(node->rect);
}

// y is the first row of rect not yet shown to be covered. The loop stops once it has found both a
// covered and an uncovered part. Example: bands [0,5) with {[0,4),[6,10)} and [5,10) with
// {[0,10)}, and rect (1,0,3,8). The node [0,4) sets partIn and y=5, [6,10) is skipped, and [0,10)
// sets y=10. The result is RectInside.
int Region::classifyRect(const Rect& rect) const {
    if (isEmpty() || rect.isEmpty() || rect.left >= m_bounds.right || m_bounds.left >= rect.right ||
        rect.top >= m_bounds.bottom || m_bounds.top >= rect.bottom)
        return RectOutside;
    if (isSingleRect())
        return m_bounds.contains(rect) ? RectInside : RectPartlyInside;

    bool partIn = false;
    bool partOut = false;
    std::int32_t y = rect.top;
    for (const RegionNode* node = m_first; node; node = node->next) {
        const Rect& r = node->rect;
        if (r.bottom <= y)
            continue;
        if (r.top > y) {
            // A strip of the rectangle above this band is uncovered.
            partOut = true;
            if (partIn || r.top >= rect.bottom)
                break;
            y = r.top;
        }
        // An interval ending left of rect cannot cover it; a later interval of the same band may.
        if (r.right <= rect.left)
            continue;
        if (r.left > rect.left) {
            partOut = true;
            if (partIn)
                break;
        }
        if (r.left < rect.right) {
            partIn = true;
            if (partOut)
                break;
        }
        if (r.right < rect.right) {
            // Intervals in a band never touch, so the rest of this row is uncovered.
            partOut = true;
            break;
        }
        y = r.bottom;
        if (y >= rect.bottom)
            break;
    }
    // The bounding boxes met, but no node overlapped rect.
    if (!partIn)
        return RectOutside;
    // y reaches rect.bottom only when every row of rect was covered.
    return y < rect.bottom ? RectPartlyInside : RectInside;
}

// Pass null to start, then pass the node returned to continue. The walk covers nodes only, so a
// region held as bounds alone yields null at once.
const RegionNode* Region::nextIntersectingRect(const RegionNode* after, const Rect& rect) const {
    for (const RegionNode* node = after ? after->next : m_first; node; node = node->next) {
        const Rect& r = node->rect;
        if (r.bottom <= rect.top)
            continue;
        // Bands are ordered by top, so nothing after this node can reach rect.
        if (r.top >= rect.bottom)
            return nullptr;
        if (rect.left < r.right) {
            if (r.left < rect.right)
                return node;
            // Later nodes of this band lie further right, later bands start below the rectangle.
            if (r.bottom >= rect.bottom)
                return nullptr;
        }
    }
    return nullptr;
}

}  // namespace VM::GP
