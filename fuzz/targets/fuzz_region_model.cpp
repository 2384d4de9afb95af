// Regions against the pixel-bitmap model of the region tests: the input is a program of
// operations on three regions; after each one every region must keep its invariants and
// hold exactly the model's pixels, and no node may outlive its region.

#include "RegionInvariants.h"
#include "RegionPixels.h"

#include "vm/gp/Region.h"
#include "vm/gp/RegularAllocator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace RegionTesting;

// Aborting turns any failed check into a crash that the fuzzer reports.
void check(bool condition) {
    if (!condition)
        std::abort();
}

// Reads the input bytes in order; past the end next() yields 0, so a short input still completes
// an operation with zero operands, and done() ends the step loop.
class Program {
public:
    Program(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    std::uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // Corners in [0, 32], in either order, so empty and inverted rectangles occur.
    Rect rect() {
        const int left = next() % 33, top = next() % 33;
        const int right = next() % 33, bottom = next() % 33;
        return Rect{left, top, right, bottom};
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

struct Slot {
    Region region;
    Pixels pixels;
};

// A slot holds when its region passes every invariant and covers exactly the model's pixels.
void holds(const Slot& slot) {
    check(invariantError(slot.region).empty());
    check(pixelsOf(rectsOf(slot.region)) == slot.pixels);
}

// The model stays inside its square: translate only when the bounds stay in it.
bool fitsModel(const Rect& bounds, int dx, int dy) {
    // An empty region has nothing to move outside the square, so any shift is allowed.
    if (bounds.isEmpty())
        return true;
    // After the shift, each edge of the bounds must stay within [kOrigin, kOrigin + kSide].
    return bounds.left + dx >= kOrigin && bounds.top + dy >= kOrigin && bounds.right + dx <= kOrigin + kSide &&
           bounds.bottom + dy <= kOrigin + kSide;
}

void probe(const Slot& slot, const Rect& r) {
    const auto [in, all] = slot.pixels.coverage(r);
    // When in is 0 the rect is expected outside, even if all is also 0, because that test comes
    // first.
    const int expected = in == 0 ? Region::RectOutside : in == all ? Region::RectInside : Region::RectPartlyInside;
    check(slot.region.classifyRect(r) == expected);

    // Gathers by brute force the nodes that overlap r; the comparisons are strict, so rects that
    // only touch an edge do not count.
    std::vector<Rect> meeting;
    for (const RegionNode* node = slot.region.firstNode(); node; node = node->next) {
        const Rect& n = node->rect;
        if (r.left < n.right && n.left < r.right && r.top < n.bottom && n.top < r.bottom)
            meeting.push_back(n);
    }
    std::vector<Rect> walked;
    for (const RegionNode* node = slot.region.nextIntersectingRect(nullptr, r); node;
         node = slot.region.nextIntersectingRect(node, r))
        walked.push_back(node->rect);
    // nextIntersectingRect must yield the same nodes in the same order as the plain walk.
    check(meeting.size() == walked.size());
    for (std::size_t i = 0; i < walked.size(); ++i)
        check(meeting[i].left == walked[i].left && meeting[i].top == walked[i].top &&
              meeting[i].right == walked[i].right && meeting[i].bottom == walked[i].bottom);
}

void run(Program& program) {
    std::array<Slot, 3> slots;
    // At most 64 steps; each step reads op and one more byte before any operands.
    for (int step = 0; step < 64 && !program.done(); ++step) {
        const std::uint8_t op = program.next();
        // op 0x73 (115) gives target (115 >> 4) % 3 = 1, a (115 >> 6) % 3 = 1, and 115 % 10 = 5,
        // which is setRect.
        Slot& target = slots[(op >> 4) % 3];
        const Slot& a = slots[(op >> 6) % 3];
        // b's byte is read on every step, even when the operation does not use b.
        const Slot& b = slots[program.next() % 3];
        switch (op % 10) {
        case 0: {
            const Rect r = program.rect();
            target.region.addRect(r);
            target.pixels.add(r);
            break;
        }
        case 1:
        case 2: {
            const bool unite = op % 10 == 1;
            const Pixels expected = unite ? (a.pixels | b.pixels) : (a.pixels & b.pixels);
            (unite ? &Region::unite : &Region::intersect)(target.region, a.region, b.region);
            target.pixels = expected;
            break;
        }
        case 3:
            // Copying a slot onto itself is skipped.
            if (&a != &target) {
                a.region.copyTo(target.region);
                target.pixels = a.pixels;
            }
            break;
        case 4: {
            // The shift lies in [-16, 16]: byte 0 gives -16, byte 32 gives 16.
            const int dx = program.next() % 33 - 16, dy = program.next() % 33 - 16;
            // A shift that would leave the square is skipped for both the region and the model, so
            // they stay in step.
            if (fitsModel(target.region.bounds(), dx, dy)) {
                target.region.translate(dx, dy);
                target.pixels = target.pixels.moved(dx, dy);
            }
            break;
        }
        case 5: {
            const Rect r = program.rect();
            target.region.setRect(r);
            target.pixels = Pixels();
            target.pixels.add(r);
            break;
        }
        case 6:
            target.region.clear();
            target.pixels = Pixels();
            // The model takes whatever bounds the cleared region reports, so clear's bounds are
            // checked against its contents.
            target.pixels.add(target.region.bounds());
            break;
        case 7:
            target.region = a.region;
            target.pixels = a.pixels;
            break;
        case 8: {
            // The region is moved out, replaced by a fresh one, then moved back; the model stays
            // as it was, and the discarded region's nodes must be freed.
            Region moved(std::move(target.region));
            target.region = Region(program.rect());
            target.region = std::move(moved);
            break;
        }
        default:
            probe(target, program.rect());
            break;
        }
        // All three slots are checked, not only the target.
        for (const Slot& slot : slots)
            holds(slot);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    check(Region::acquireNodePool());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every node taken during the run must be back in the pool once the slots in run are gone.
    const std::size_t usedBefore = Region::nodePool().usedElementCount();
    Program program(data, size);
    run(program);
    check(Region::nodePool().usedElementCount() == usedBefore);
    return 0;
}
