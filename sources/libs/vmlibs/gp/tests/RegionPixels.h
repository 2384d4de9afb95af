#pragma once
// The plain pixel-bitmap model of a region: a 64 by 64 square of bits from (-16, -16).
// Shared by the region model tests and the region fuzz target.

#include "vm/gp/Geometry.h"

#include <bitset>
#include <cstddef>
#include <utility>
#include <vector>

namespace RegionTesting {

using VM::GP::Rect;

// Operands live in [0, 32); translations stay inside the model's square.
constexpr int kOrigin = -16;
constexpr int kSide = 64;

class Pixels {
public:
    Pixels() = default;

    void add(const Rect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                m_bits.set(index(x, y));
    }
    bool has(int x, int y) const { return m_bits.test(index(x, y)); }
    Pixels operator|(const Pixels& o) const { return Pixels(m_bits | o.m_bits); }
    Pixels operator&(const Pixels& o) const { return Pixels(m_bits & o.m_bits); }
    bool operator==(const Pixels& o) const { return m_bits == o.m_bits; }
    Pixels moved(int dx, int dy) const {
        Pixels out;
        for (int y = kOrigin; y < kOrigin + kSide; ++y)
            for (int x = kOrigin; x < kOrigin + kSide; ++x)
                if (has(x, y))
                    out.m_bits.set(index(x + dx, y + dy));
        return out;
    }

    // Pixels of the rectangle inside the set, and all of its pixels.
    std::pair<int, int> coverage(const Rect& r) const {
        int in = 0;
        int all = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x, ++all)
                in += has(x, y);
        return {in, all};
    }

private:
    explicit Pixels(const std::bitset<kSide * kSide>& bits) : m_bits(bits) {}
    static std::size_t index(int x, int y) { return static_cast<std::size_t>((y - kOrigin) * kSide + (x - kOrigin)); }

    std::bitset<kSide * kSide> m_bits;
};

inline Pixels pixelsOf(const std::vector<Rect>& rects) {
    Pixels p;
    for (const Rect& r : rects)
        p.add(r);
    return p;
}

}  // namespace RegionTesting
