#include "picture/CompositeOverSse2.h"

#if defined(__SSE2__)

#include "picture/CompositeOverPixel.h"

#include <emmintrin.h>

// Eight pixels at a time, one colour channel of all eight per register in 16-bit
// lanes, in integers only.
//
// With f = (255 - sa) * da, the float formula rounds the exact value
//   V = (255 * sc * sa + dc * f) / 65025
// to the nearest integer; only where V lies within 2 / 65025 of a half do the
// float roundings decide instead (2^32 inputs checked against overPixel).
//
// Fast path: q = (dc * 257 * f) >> 16 is dc * f / 255 rounded down, or one less, so
// h = sc * sa + q is 255 * V rounded down, or one less, and round(V) is
// floor((h + 128) / 255) unless (h + 128) mod 255 is 0 or 254. (x * 257) >> 16 is
// floor(x / 255) except one less at multiples of 255, which are among those.
// Groups with such a lane are redone with the exact quotient and remainder of
// dc * f / 255; the few within a hair of a half take the float formula itself.

namespace VM::UIA::ImageKernels::DETAIL {

namespace {

// The channels of eight pixels: source colour and alpha, destination colour times
// 257 (a byte repeated into both halves of its lane), destination alpha, and f.
struct Planes {
    __m128i source[3];
    __m128i sourceAlpha;
    __m128i destination257[3];
    __m128i f;
};

// Eight BGRA pixels into two registers: B0..B7 G0..G7 and R0..R7 A0..A7.
inline void transpose(__m128i p0, __m128i p1, __m128i& bg, __m128i& ra) {
    const __m128i t0 = _mm_unpacklo_epi8(p0, p1), t1 = _mm_unpackhi_epi8(p0, p1);
    const __m128i t2 = _mm_unpacklo_epi8(t0, t1), t3 = _mm_unpackhi_epi8(t0, t1);
    bg = _mm_unpacklo_epi8(t2, t3);
    ra = _mm_unpackhi_epi8(t2, t3);
}

inline Planes planes(__m128i s0, __m128i s1, __m128i d0, __m128i d1) {
    const __m128i zero = _mm_setzero_si128();
    Planes p;
    __m128i bg, ra;
    transpose(s0, s1, bg, ra);
    p.source[0] = _mm_unpacklo_epi8(bg, zero);
    p.source[1] = _mm_unpackhi_epi8(bg, zero);
    p.source[2] = _mm_unpacklo_epi8(ra, zero);
    p.sourceAlpha = _mm_unpackhi_epi8(ra, zero);
    transpose(d0, d1, bg, ra);
    p.destination257[0] = _mm_unpacklo_epi8(bg, bg);
    p.destination257[1] = _mm_unpackhi_epi8(bg, bg);
    p.destination257[2] = _mm_unpacklo_epi8(ra, ra);
    const __m128i destinationAlpha = _mm_unpackhi_epi8(ra, zero);
    p.f = _mm_mullo_epi16(_mm_xor_si128(p.sourceAlpha, _mm_set1_epi16(0xFF)), destinationAlpha);
    return p;
}

inline __m128i div255Below(__m128i x) { return _mm_mulhi_epu16(x, _mm_set1_epi16(257)); }

// sa + round(f / 255), as overAlpha.
inline __m128i alpha(const Planes& p) {
    return _mm_add_epi16(p.sourceAlpha, div255Below(_mm_add_epi16(p.f, _mm_set1_epi16(128))));
}

inline void join(__m128i b, __m128i g, __m128i r, __m128i a, __m128i& o0, __m128i& o1) {
    const __m128i bg = _mm_packus_epi16(b, g), ra = _mm_packus_epi16(r, a);
    const __m128i br = _mm_unpacklo_epi8(bg, ra), ga = _mm_unpackhi_epi8(bg, ra);
    o0 = _mm_unpacklo_epi8(br, ga);
    o1 = _mm_unpackhi_epi8(br, ga);
}

struct Channel {
    __m128i value;
    __m128i nearHalf;  // nonzero where the float formula's own rounding decides
};

// With P = dc * 257 * f = 65535 * hi + (hi + lo), dc * f / 255 rounds down to hi,
// or to hi + 1 when hi + lo reaches 65535; what is left over is 257 times the
// remainder j. round(V) = floor((whole + 127 + [j >= 128]) / 255).
inline Channel exactChannel(__m128i sc, __m128i dc257, __m128i sa, __m128i f) {
    const __m128i hi = _mm_mulhi_epu16(dc257, f), lo = _mm_mullo_epi16(dc257, f);
    const __m128i carry = _mm_cmpeq_epi16(_mm_adds_epu16(lo, hi), _mm_set1_epi16(-1));
    const __m128i whole = _mm_sub_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, sa), hi), carry);
    const __m128i remainder257 = _mm_sub_epi16(_mm_add_epi16(lo, hi), carry);
    const __m128i x = _mm_add_epi16(whole, _mm_set1_epi16(128));
    Channel c;
    c.value = div255Below(_mm_add_epi16(x, _mm_srli_epi16(remainder257, 15)));
    // Near a half: whole mod 255 = 127 (x a multiple of 255: the low half of
    // x * 257 is then above 65280) and j within 124 to 131.
    const __m128i wholeAtHalf = _mm_subs_epu16(_mm_mullo_epi16(x, _mm_set1_epi16(257)), _mm_set1_epi16(-256));
    const __m128i remainderAtHalf = _mm_cmpeq_epi16(
        _mm_subs_epu16(_mm_sub_epi16(remainder257, _mm_set1_epi16(124 * 257)), _mm_set1_epi16(7 * 257 + 256)),
        _mm_setzero_si128());
    c.nearHalf = _mm_and_si128(wholeAtHalf, remainderAtHalf);
    return c;
}

// Redoes a group the fast path could not settle, from its saved destination.
void exactGroup(const std::uint8_t* source, std::uint8_t* destination, __m128i d0, __m128i d1) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16));
    const Planes p = planes(s0, s1, d0, d1);
    const Channel b = exactChannel(p.source[0], p.destination257[0], p.sourceAlpha, p.f);
    const Channel g = exactChannel(p.source[1], p.destination257[1], p.sourceAlpha, p.f);
    const Channel r = exactChannel(p.source[2], p.destination257[2], p.sourceAlpha, p.f);
    const __m128i nearHalf = _mm_or_si128(_mm_or_si128(b.nearHalf, g.nearHalf), r.nearHalf);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(nearHalf, _mm_setzero_si128())) != 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), d0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), d1);
        for (int i = 0; i < 8; ++i)
            overPixel(source + 4 * i, destination + 4 * i);
        return;
    }
    __m128i o0, o1;
    join(b.value, g.value, r.value, alpha(p), o0, o1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), o1);
}

// Stores the fast result, keeps the old destination in d0 and d1, and reports
// whether the group must be redone.
inline bool fastGroup(const std::uint8_t* source, std::uint8_t* destination, __m128i& d0, __m128i& d1) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16));
    d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination));
    d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination + 16));
    const Planes p = planes(s0, s1, d0, d1);
    __m128i unsettled = _mm_setzero_si128();
    auto channel = [&](__m128i sc, __m128i dc257) {
        const __m128i h = _mm_add_epi16(_mm_mullo_epi16(sc, p.sourceAlpha), _mm_mulhi_epu16(dc257, p.f));
        const __m128i x = _mm_add_epi16(h, _mm_set1_epi16(128));
        // For x = 255 n + r the low half of x * 257 is 257 r - n (mod 2^16): above
        // 65022 exactly for r = 254 and r = 0.
        const __m128i low = _mm_mullo_epi16(x, _mm_set1_epi16(257));
        unsettled = _mm_or_si128(unsettled, _mm_subs_epu16(low, _mm_set1_epi16(65022 - 65536)));
        return div255Below(x);
    };
    const __m128i b = channel(p.source[0], p.destination257[0]);
    const __m128i g = channel(p.source[1], p.destination257[1]);
    const __m128i r = channel(p.source[2], p.destination257[2]);
    __m128i o0, o1;
    join(b, g, r, alpha(p), o0, o1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + 16), o1);
    return _mm_movemask_epi8(_mm_cmpeq_epi16(unsettled, _mm_setzero_si128())) != 0xFFFF;
}

}  // namespace

void compositeOverRowSse2(const std::uint8_t* source, std::uint8_t* destination, int width) {
    // Groups to redo are collected per batch and redone after it, so that the
    // fast loop carries no branch on its own results.
    constexpr int kBatch = 64;
    struct Saved {
        __m128i d0, d1;
    } saved[kBatch];
    int x = 0;
    while (x + 8 <= width) {
        const int first = x;
        std::uint64_t redo = 0;
        for (int g = 0; g < kBatch && x + 8 <= width; ++g, x += 8) {
            const bool unsettled = fastGroup(source + 4 * x, destination + 4 * x, saved[g].d0, saved[g].d1);
            redo |= static_cast<std::uint64_t>(unsettled) << g;
        }
        for (; redo != 0; redo &= redo - 1) {
            const int g = __builtin_ctzll(redo);
            const int at = 4 * (first + 8 * g);
            exactGroup(source + at, destination + at, saved[g].d0, saved[g].d1);
        }
    }
    for (; x < width; ++x)
        overPixel(source + 4 * x, destination + 4 * x);
}

}  // namespace VM::UIA::ImageKernels::DETAIL

#endif  // __SSE2__
