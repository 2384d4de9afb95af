// Union and intersection: the classic overlapping-band sweep over two banded
// regions, run on linked nodes.

#include "common/RegionNodes.h"
#include "vm/gp/Region.h"

#include <algorithm>

namespace VM::GP {

namespace {

// Appends the result band by band, merging each band into the one before it
// when that continues it with the same intervals.
class BandWriter {
public:
    // Writes into result, which must start with no nodes.
    explicit BandWriter(Region& result) : m_result(result) {}

    // Remembers the band's first node so endBand can try to coalesce it.
    void add(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        RegionNode* node = RegionNodes::append(m_result, Rect{left, top, right, bottom});
        if (!m_bandStart)
            m_bandStart = node;
    }

    // A band to which nothing was added changes nothing. A band separated from the previous one by
    // a gap never merges, because coalesce needs touching edges.
    void endBand() {
        if (!m_bandStart)
            return;
        // On a merge, the previous band, now taller, stays the one to compare against, because the
        // current band's nodes are gone.
        if (!RegionNodes::coalesce(m_result, m_previousBand, m_bandStart))
            m_previousBand = m_bandStart;
        m_bandStart = nullptr;
    }

private:
    Region& m_result;
    RegionNode* m_previousBand = nullptr;
    RegionNode* m_bandStart = nullptr;
};

using BandFunction = void (*)(BandWriter& out, const RegionNode* a, const RegionNode* aEnd, const RegionNode* b,
                              const RegionNode* bEnd, std::int32_t top, std::int32_t bottom);

// Overlapping and touching intervals merge; on equal left edges b's rectangle comes first.
void uniteBand(BandWriter& out, const RegionNode* a, const RegionNode* aEnd, const RegionNode* b,
               const RegionNode* bEnd, std::int32_t top, std::int32_t bottom) {
    // Merges the two left-sorted interval lists as a merge sort does. Example: a {[0,3),[8,10)}
    // and b {[2,5),[5,6)} produce [0,3) to [0,5) to [0,6) (touching merges), then [8,10). The
    // output is {[0,6),[8,10)}.
    bool open = false;
    std::int32_t left = 0;
    std::int32_t right = 0;
    while (a != aEnd || b != bEnd) {
        // A reference to the chosen cursor, so the next line advances that list.
        const RegionNode*& from = (b != bEnd && (a == aEnd || b->rect.left <= a->rect.left)) ? b : a;
        const Rect& r = from->rect;
        from = from->next;
        if (open && r.left <= right) {
            right = std::max(right, r.right);
            continue;
        }
        if (open)
            out.add(left, top, right, bottom);
        left = r.left;
        right = r.right;
        open = true;
    }
    if (open)
        out.add(left, top, right, bottom);
}

void intersectBand(BandWriter& out, const RegionNode* a, const RegionNode* aEnd, const RegionNode* b,
                   const RegionNode* bEnd, std::int32_t top, std::int32_t bottom) {
    // Two-pointer walk. Whichever interval ends at the overlap's right edge is advanced, or both
    // when they end together. Example: a {[0,5)} and b {[2,3),[4,8)} give [2,3) (b advances), then
    // [4,5) (a advances).
    while (a != aEnd && b != bEnd) {
        const std::int32_t left = std::max(a->rect.left, b->rect.left);
        const std::int32_t right = std::min(a->rect.right, b->rect.right);
        // With no overlap, right is still the smaller right edge, so the interval ending first
        // moves on.
        if (left < right)
            out.add(left, top, right, bottom);
        const bool advanceA = a->rect.right == right;
        const bool advanceB = b->rect.right == right;
        if (advanceA)
            a = a->next;
        if (advanceB)
            b = b->next;
    }
}

// The band's intervals over [top, bottom), when that is not empty.
void appendStrip(BandWriter& out, const RegionNode* band, const RegionNode* end, std::int32_t top,
                 std::int32_t bottom) {
    // Also covers strips that earlier overlaps have already consumed.
    if (top >= bottom)
        return;
    for (const RegionNode* node = band; node != end; node = node->next)
        out.add(node->rect.left, top, node->rect.right, bottom);
    out.endBand();
}

// The rest of an operand once the other has run out: its current band from the
// running bottom down, then every later band.
void appendRemainder(BandWriter& out, const RegionNode* band, std::int32_t runningBottom) {
    const RegionNode* end = RegionNodes::bandEnd(band);
    // The current band may have been partly emitted by the sweep, so it resumes at runningBottom.
    appendStrip(out, band, end, std::max(band->rect.top, runningBottom), band->rect.bottom);
    for (band = end; band; band = end) {
        end = RegionNodes::bandEnd(band);
        appendStrip(out, band, end, band->rect.top, band->rect.bottom);
    }
}

// `result` is empty and neither operand.
void sweep(Region& result, const Region& a, const Region& b, BandFunction bandFunction, bool keepA, bool keepB) {
    // A region without nodes takes part as its bounds.
    RegionNode singleA;
    RegionNode singleB;
    const RegionNode* ra = a.firstNode();
    const RegionNode* rb = b.firstNode();
    if (!ra) {
        singleA.rect = a.bounds();
        ra = &singleA;
    }
    if (!rb) {
        singleB.rect = b.bounds();
        rb = &singleB;
    }

    BandWriter out(result);
    // Rows above runningBottom have already been emitted.
    std::int32_t runningBottom = std::min(ra->rect.top, rb->rect.top);
    while (ra && rb) {
        const RegionNode* aEnd = RegionNodes::bandEnd(ra);
        const RegionNode* bEnd = RegionNodes::bandEnd(rb);
        const Rect ar = ra->rect;
        const Rect br = rb->rect;

        // The rows where one operand's band starts above the other's exist in only that operand.
        // Union keeps them and intersection drops them. max with runningBottom skips rows already
        // handled. Example: a band rows [0,10) and b bands [4,6) then [8,9). The first pass emits
        // a's rows [0,4), then the overlap [4,6). The next pass emits a's rows [6,8) before the
        // overlap [8,9).
        std::int32_t overlapTop = ar.top;
        if (ar.top < br.top) {
            if (keepA)
                appendStrip(out, ra, aEnd, std::max(ar.top, runningBottom), std::min(ar.bottom, br.top));
            overlapTop = br.top;
        } else if (br.top < ar.top) {
            if (keepB)
                appendStrip(out, rb, bEnd, std::max(br.top, runningBottom), std::min(br.bottom, ar.top));
            overlapTop = ar.top;
        }

        // The overlap ends at the earlier bottom. It is empty when one band lies wholly above the
        // other.
        runningBottom = std::min(ar.bottom, br.bottom);
        if (overlapTop < runningBottom) {
            bandFunction(out, ra, aEnd, rb, bEnd, overlapTop, runningBottom);
            out.endBand();
        }
        // Only a band that ended is advanced, both when they end together. The other is revisited
        // against the next band.
        if (ar.bottom == runningBottom)
            ra = aEnd;
        if (br.bottom == runningBottom)
            rb = bEnd;
    }
    // Once one operand runs out, everything left in the other belongs to it alone.
    if (ra && keepA)
        appendRemainder(out, ra, runningBottom);
    if (rb && keepB)
        appendRemainder(out, rb, runningBottom);
    // An empty result gets all-zero bounds.
    RegionNodes::updateBounds(result);
}

// sweep reads the operands while appending to result, so an aliased result is built in a temporary
// and moved in afterwards.
void runSweep(Region& result, const Region& a, const Region& b, BandFunction bandFunction, bool keepA, bool keepB) {
    if (&result == &a || &result == &b) {
        Region built;
        sweep(built, a, b, bandFunction, keepA, keepB);
        RegionNodes::moveAll(result, built);
        return;
    }
    // Frees result's nodes and zeroes its bounds, as sweep requires.
    result.setRect(Rect{});
    sweep(result, a, b, bandFunction, keepA, keepB);
}

bool overlaps(const Rect& a, const Rect& b) {
    // Edges are half-open, so rectangles that only touch do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void Region::unite(Region& result, const Region& a, const Region& b) {
    // Cases where the union equals a: the same region, an empty b, or a single-rect a containing
    // b. copyTo itself ignores result == a.
    if (&a == &b || b.isEmpty() || (a.isSingleRect() && a.bounds().contains(b.bounds()))) {
        a.copyTo(result);
        return;
    }
    if (a.isEmpty() || (b.isSingleRect() && b.bounds().contains(a.bounds()))) {
        b.copyTo(result);
        return;
    }
    runSweep(result, a, b, uniteBand, true, true);
}

void Region::intersect(Region& result, const Region& a, const Region& b) {
    // Bounds that do not overlap cannot share a pixel, so the result is empty without a sweep.
    if (a.isEmpty() || b.isEmpty() || !overlaps(a.bounds(), b.bounds())) {
        result.setRect(Rect{});
        return;
    }
    if (&a == &b) {
        a.copyTo(result);
        return;
    }
    if (a.isSingleRect() && b.isSingleRect()) {
        const Rect& ab = a.bounds();
        const Rect& bb = b.bounds();
        // Not empty, because the bounds were checked to overlap above.
        result.setRect(Rect{std::max(ab.left, bb.left), std::max(ab.top, bb.top), std::min(ab.right, bb.right),
                            std::min(ab.bottom, bb.bottom)});
        return;
    }
    if (a.isSingleRect() && a.bounds().contains(b.bounds())) {
        b.copyTo(result);
        return;
    }
    if (b.isSingleRect() && b.bounds().contains(a.bounds())) {
        a.copyTo(result);
        return;
    }
    // The sweep builds aside when the result is an operand, as union does.
    runSweep(result, a, b, intersectBand, false, false);
}

}  // namespace VM::GP
