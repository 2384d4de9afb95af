// Adding one rectangle in place: the rectangle is laid into the existing bands
// from the top down, splitting a band where the rectangle starts or ends
// inside it, without building a second region.

#include "common/RegionNodes.h"
#include "vm/gp/Region.h"

#include <algorithm>

namespace VM::GP {

namespace {

bool isOneRectBand(const RegionNode* band, std::int32_t left, std::int32_t right) {
    return band->rect.left == left && band->rect.right == right &&
           (!band->next || band->next->rect.top != band->rect.top);
}

class RectInserter {
public:
    RectInserter(Region& region, const Rect& rect) : m_region(region), m_rect(rect), m_top(rect.top) {}

    void run() {
        RegionNode* previous = nullptr;
        RegionNode* band = RegionNodes::first(m_region);
        while (band) {
            if (m_top >= band->rect.bottom) {
                previous = band;
                band = RegionNodes::bandEnd(band);
                continue;
            }
            if (m_top < band->rect.top) {
                const std::int32_t bandTop = band->rect.top;
                previous = placeAbove(band, previous);
                m_top = bandTop;
                if (m_top >= m_rect.bottom)
                    return;
            }
            band = mergeInto(band, previous);
            m_top = band->rect.bottom;
            previous = band;
            if (m_top >= m_rect.bottom)
                return;
            band = RegionNodes::bandEnd(band);
        }
        RegionNodes::append(m_region, Rect{m_rect.left, m_top, m_rect.right, m_rect.bottom});
    }

private:
    // The part of the rectangle between the bands before `band` and `band`
    // itself; answers the band that now comes before `band` (null: unknown).
    RegionNode* placeAbove(RegionNode* band, RegionNode* previous) {
        if (isOneRectBand(band, m_rect.left, m_rect.right) && m_rect.bottom >= band->rect.top) {
            if (previous && isOneRectBand(previous, m_rect.left, m_rect.right) && previous->rect.bottom >= m_top) {
                band->rect.top = previous->rect.top;
                RegionNodes::remove(m_region, previous);
            } else {
                band->rect.top = m_top;
            }
            return nullptr;
        }
        return RegionNodes::insertBefore(
            m_region, band, Rect{m_rect.left, m_top, m_rect.right, std::min(m_rect.bottom, band->rect.top)});
    }

    // Lays [left, right) into the band over the rows from m_top down to the
    // band's or the rectangle's bottom; answers the band's first node.
    RegionNode* mergeInto(RegionNode* band, RegionNode* previous) {
        RegionNode* end = RegionNodes::bandEnd(band);
        for (const RegionNode* node = band; node != end; node = node->next) {
            if (node->rect.left <= m_rect.left && node->rect.right >= m_rect.right)
                return band;
        }
        if (band->rect.top < m_top) {
            splitAt(band, end, m_top, /*keepLower=*/true);
            previous = nullptr;
        }
        if (m_rect.bottom < band->rect.bottom)
            end = splitAt(band, end, m_rect.bottom, /*keepLower=*/false);
        band = mergeInterval(band, end);
        if (previous && RegionNodes::coalesce(m_region, previous, band))
            return previous;
        return band;
    }

    // Cuts the band at y into two bands. keepLower: `band` keeps the rows
    // below y and the rows above become new nodes before it; otherwise `band`
    // keeps the rows above and the new nodes after it are answered.
    RegionNode* splitAt(RegionNode* band, RegionNode* end, std::int32_t y, bool keepLower) {
        RegionNode* firstNew = nullptr;
        // New lower nodes go right before `end`, so the walk stops at the first of them.
        for (RegionNode* node = band; node != end && node != firstNew; node = node->next) {
            Rect part = node->rect;
            if (keepLower) {
                part.bottom = y;
                RegionNodes::insertBefore(m_region, band, part);
                node->rect.top = y;
            } else {
                part.top = y;
                RegionNode* inserted = RegionNodes::insertBefore(m_region, end, part);
                if (!firstNew)
                    firstNew = inserted;
                node->rect.bottom = y;
            }
        }
        return firstNew;
    }

    // Merges [left, right) into the band's intervals, joining every interval
    // that it overlaps or touches; answers the band's first node.
    RegionNode* mergeInterval(RegionNode* band, RegionNode* end) {
        RegionNode* node = band;
        while (node != end && node->rect.right < m_rect.left)
            node = node->next;
        if (node == end || node->rect.left > m_rect.right) {
            const Rect& row = band->rect;
            RegionNode* inserted =
                RegionNodes::insertBefore(m_region, node, Rect{m_rect.left, row.top, m_rect.right, row.bottom});
            return node == band ? inserted : band;
        }
        node->rect.left = std::min(node->rect.left, m_rect.left);
        std::int32_t right = std::max(node->rect.right, m_rect.right);
        while (node->next != end && node->next->rect.left <= right) {
            right = std::max(right, node->next->rect.right);
            RegionNodes::remove(m_region, node->next);
        }
        node->rect.right = right;
        return band;
    }

    Region& m_region;
    const Rect m_rect;
    std::int32_t m_top;
};

// Bands the insertion left next to equal neighbours (above its rows, below
// them, or where a band was left unchanged) are merged here.
void coalesceDownTo(Region& region, std::int32_t bottom) {
    RegionNode* band = RegionNodes::first(region);
    while (band) {
        RegionNode* next = RegionNodes::bandEnd(band);
        if (!next || next->rect.top > bottom)
            return;
        if (!RegionNodes::coalesce(region, band, next))
            band = next;
    }
}

}  // namespace

void Region::addRect(const Rect& rect) {
    if (rect.isEmpty())
        return;
    if (isEmpty()) {
        setRect(rect);
        return;
    }
    if (isSingleRect()) {
        if (m_bounds.contains(rect))
            return;
        if (rect.contains(m_bounds)) {
            setRect(rect);
            return;
        }
    }
    if (!m_first)
        RegionNodes::append(*this, m_bounds);
    m_bounds = Rect{std::min(m_bounds.left, rect.left), std::min(m_bounds.top, rect.top),
                    std::max(m_bounds.right, rect.right), std::max(m_bounds.bottom, rect.bottom)};
    RectInserter(*this, rect).run();
    coalesceDownTo(*this, rect.bottom);
}

}  // namespace VM::GP
