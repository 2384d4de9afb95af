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
    RectInserter(Region& region, const Rect& rect) : region_(region), r_(rect), top_(rect.top) {}

    void run() {
        RegionNode* previous = nullptr;
        RegionNode* band = RegionNodes::first(region_);
        while (band) {
            if (top_ >= band->rect.bottom) {
                previous = band;
                band = RegionNodes::bandEnd(band);
                continue;
            }
            if (top_ < band->rect.top) {
                const std::int32_t bandTop = band->rect.top;
                previous = placeAbove(band, previous);
                top_ = bandTop;
                if (top_ >= r_.bottom)
                    return;
            }
            band = mergeInto(band, previous);
            top_ = band->rect.bottom;
            previous = band;
            if (top_ >= r_.bottom)
                return;
            band = RegionNodes::bandEnd(band);
        }
        RegionNodes::append(region_, Rect{r_.left, top_, r_.right, r_.bottom});
    }

private:
    // The part of the rectangle between the bands before `band` and `band`
    // itself; answers the band that now comes before `band` (null: unknown).
    RegionNode* placeAbove(RegionNode* band, RegionNode* previous) {
        if (isOneRectBand(band, r_.left, r_.right) && r_.bottom >= band->rect.top) {
            if (previous && isOneRectBand(previous, r_.left, r_.right) && previous->rect.bottom >= top_) {
                band->rect.top = previous->rect.top;
                RegionNodes::remove(region_, previous);
            } else {
                band->rect.top = top_;
            }
            return nullptr;
        }
        return RegionNodes::insertBefore(
            region_, band, Rect{r_.left, top_, r_.right, std::min(r_.bottom, band->rect.top)});
    }

    // Lays [left, right) into the band over the rows from top_ down to the
    // band's or the rectangle's bottom; answers the band's first node.
    RegionNode* mergeInto(RegionNode* band, RegionNode* previous) {
        RegionNode* end = RegionNodes::bandEnd(band);
        for (const RegionNode* node = band; node != end; node = node->next) {
            if (node->rect.left <= r_.left && node->rect.right >= r_.right)
                return band;
        }
        if (band->rect.top < top_) {
            splitAt(band, end, top_, /*keepLower=*/true);
            previous = nullptr;
        }
        if (r_.bottom < band->rect.bottom)
            end = splitAt(band, end, r_.bottom, /*keepLower=*/false);
        band = mergeInterval(band, end);
        if (previous && RegionNodes::coalesce(region_, previous, band))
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
                RegionNodes::insertBefore(region_, band, part);
                node->rect.top = y;
            } else {
                part.top = y;
                RegionNode* inserted = RegionNodes::insertBefore(region_, end, part);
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
        while (node != end && node->rect.right < r_.left)
            node = node->next;
        if (node == end || node->rect.left > r_.right) {
            const Rect& row = band->rect;
            RegionNode* inserted =
                RegionNodes::insertBefore(region_, node, Rect{r_.left, row.top, r_.right, row.bottom});
            return node == band ? inserted : band;
        }
        node->rect.left = std::min(node->rect.left, r_.left);
        std::int32_t right = std::max(node->rect.right, r_.right);
        while (node->next != end && node->next->rect.left <= right) {
            right = std::max(right, node->next->rect.right);
            RegionNodes::remove(region_, node->next);
        }
        node->rect.right = right;
        return band;
    }

    Region& region_;
    const Rect r_;
    std::int32_t top_;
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
        if (bounds_.contains(rect))
            return;
        if (rect.contains(bounds_)) {
            setRect(rect);
            return;
        }
    }
    if (!first_)
        RegionNodes::append(*this, bounds_);
    bounds_ = Rect{std::min(bounds_.left, rect.left), std::min(bounds_.top, rect.top),
                   std::max(bounds_.right, rect.right), std::max(bounds_.bottom, rect.bottom)};
    RectInserter(*this, rect).run();
    coalesceDownTo(*this, rect.bottom);
}

}  // namespace VM::GP
