#pragma once
// A set of pixels held as y-x banded rectangles: dirty areas and clipping.
//
// Forms: empty (no nodes, bounds all zero); a single rectangle (no nodes and
// non-empty bounds, or exactly one node equal to the bounds); banded (nodes
// sorted by top, then left; a band is the nodes with one top, all with one
// bottom; bands do not overlap; within a band the x-intervals neither overlap
// nor touch; adjacent bands with the same intervals are merged).
//
// Nodes come from one process-wide pool that must be acquired before the
// first operation that creates nodes; regions still holding nodes when the
// last user releases the pool must not be used or destroyed afterwards.

#include "vm/gp/Geometry.h"

#include <cstdint>

namespace VM::GP {

namespace DA {
class RegularAllocator;
}

struct RegionNode {
    RegionNode* previous = nullptr;
    RegionNode* next = nullptr;
    Rect rect;
};

class Region {
public:
    // Answers of classifyRect.
    enum eRectClass { RectInside = 0, RectOutside = 1, RectPartlyInside = 2 };

    Region() = default;
    explicit Region(const Rect& rect);
    Region(const Region& other);
    Region(Region&& other) noexcept;
    Region& operator=(const Region& other);
    Region& operator=(Region&& other) noexcept;
    ~Region();

    static bool acquireNodePool();
    static void releaseNodePool();
    static DA::RegularAllocator& nodePool();
    static void freeNode(RegionNode* node);

    // Drops all nodes; the bounds stay (so a banded region becomes its bounds).
    void clear();
    // Drops all nodes; an empty rectangle empties the region.
    void setRect(const Rect& rect);
    void copyTo(Region& destination) const;

    // result may be a or b.
    static void unite(Region& result, const Region& a, const Region& b);
    static void intersect(Region& result, const Region& a, const Region& b);

    void addRect(const Rect& rect);
    void translate(std::int32_t dx, std::int32_t dy);

    // RectInside, RectOutside or RectPartlyInside.
    int classifyRect(const Rect& rect) const;
    // The next node after `after` (null: from the first) that meets the rectangle, or null.
    const RegionNode* nextIntersectingRect(const RegionNode* after, const Rect& rect) const;

    const Rect& bounds() const { return m_bounds; }
    std::int64_t nodeCount() const { return m_count; }
    const RegionNode* firstNode() const { return m_first; }
    const RegionNode* lastNode() const { return m_last; }
    bool isEmpty() const { return m_count == 0 && m_bounds.isEmpty(); }
    bool isSingleRect() const { return m_count == 1 || (m_count == 0 && !m_bounds.isEmpty()); }

private:
    friend struct RegionNodes;

    RegionNode* m_first = nullptr;
    RegionNode* m_last = nullptr;
    std::int64_t m_count = 0;
    Rect m_bounds;
};

}  // namespace VM::GP
