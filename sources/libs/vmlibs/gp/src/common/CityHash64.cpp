/*
 * Computes a 64-bit hash of a byte range, choosing a routine by length: up to 16, 17 to 32 and 33
 * to 64 bytes are each mixed from a few loads at the start and end, and longer input runs a chunk
 * loop. Every routine reads only inside [s, s + len), so lengths below 8 must not use fetch64. The
 * helpers are pure functions, keep no state and need no call order. Any change to a constant,
 * shift or step changes every hash value.
 */
#include "common/CityHash64.h"

#include <cstring>
#include <utility>

// The hash is defined on little-endian loads; every target of this code is x86-64.

namespace VM::GP::DETAIL {
namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;
using Pair = std::pair<u64, u64>;

constexpr u64 k0 = 0xc3a5c85c97cb3127ULL;
constexpr u64 k1 = 0xb492b66fbe98f273ULL;
constexpr u64 k2 = 0x9ae16a3b2f90404fULL;
constexpr u64 kMul = 0x9ddfea08eb382d69ULL;

// memcpy keeps the load defined at any alignment; p needs 8 readable bytes.
u64 fetch64(const char* p) {
    u64 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

u32 fetch32(const char* p) {
    u32 value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Shift 0 is split off because value << 64 is undefined in C++.
u64 rotate(u64 value, int shift) { return shift == 0 ? value : ((value >> shift) | (value << (64 - shift))); }

u64 shiftMix(u64 value) { return value ^ (value >> 47); }

u64 byteSwap(u64 value) { return __builtin_bswap64(value); }

u64 hashLen16(u64 u, u64 v, u64 mul) {
    u64 a = (u ^ v) * mul;
    a ^= a >> 47;
    u64 b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}

u64 hashLen16(u64 u, u64 v) { return hashLen16(u, v, kMul); }

// Empty input returns k2 without reading s.
u64 hashLen0to16(const char* s, std::size_t len) {
    if (len >= 8) {
        const u64 mul = k2 + len * 2;
        const u64 a = fetch64(s) + k2;
        const u64 b = fetch64(s + len - 8);
        const u64 c = rotate(b, 37) * mul + a;
        const u64 d = (rotate(a, 25) + b) * mul;
        return hashLen16(c, d, mul);
    }
    // The two four-byte loads overlap below 8 bytes: len 5 reads bytes 0-3 and 1-4.
    if (len >= 4) {
        const u64 mul = k2 + len * 2;
        const u64 a = fetch32(s);
        return hashLen16(len + (a << 3), fetch32(s + len - 4), mul);
    }
    // len 1 uses byte 0 three times; len 3 uses bytes 0, 1 and 2.
    if (len > 0) {
        const auto a = static_cast<unsigned char>(s[0]);
        const auto b = static_cast<unsigned char>(s[len >> 1]);
        const auto c = static_cast<unsigned char>(s[len - 1]);
        const u32 y = static_cast<u32>(a) + (static_cast<u32>(b) << 8);
        const u32 z = static_cast<u32>(len) + (static_cast<u32>(c) << 2);
        return shiftMix(y * k2 ^ z * k0) * k2;
    }
    return k2;
}

// The first and last 16 bytes are read; at len 17 they overlap by 15 bytes.
u64 hashLen17to32(const char* s, std::size_t len) {
    const u64 mul = k2 + len * 2;
    const u64 a = fetch64(s) * k1;
    const u64 b = fetch64(s + 8);
    const u64 c = fetch64(s + len - 8) * mul;
    const u64 d = fetch64(s + len - 16) * k2;
    return hashLen16(rotate(a + b, 43) + rotate(c, 30) + d, a + rotate(b + k2, 18) + c, mul);
}

// Loads from both ends cover the whole input; at len 33 the front and back 32-byte windows share
// 31 bytes.
u64 hashLen33to64(const char* s, std::size_t len) {
    const u64 mul = k2 + len * 2;
    u64 a = fetch64(s) * k2;
    u64 b = fetch64(s + 8);
    const u64 c = fetch64(s + len - 24);
    const u64 d = fetch64(s + len - 32);
    const u64 e = fetch64(s + 16) * k2;
    const u64 f = fetch64(s + 24) * 9;
    const u64 g = fetch64(s + len - 8);
    const u64 h = fetch64(s + len - 16) * mul;
    const u64 u = rotate(a + g, 43) + (rotate(b, 30) + c) * 9;
    const u64 v = ((a + g) ^ d) + f + 1;
    const u64 w = byteSwap((u + v) * mul) + h;
    const u64 x = rotate(e + f, 42) + c;
    const u64 y = (byteSwap((v + w) * mul) + g) * mul;
    const u64 z = e + f + c;
    a = byteSwap((x + z) * mul + y) + b;
    b = shiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

// A 16-byte hash of 32 bytes and two seeds.
Pair weakHashLen32WithSeeds(u64 w, u64 x, u64 y, u64 z, u64 a, u64 b) {
    a += w;
    b = rotate(b + a + z, 21);
    const u64 c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

Pair weakHashLen32WithSeeds(const char* s, u64 a, u64 b) {
    return weakHashLen32WithSeeds(fetch64(s), fetch64(s + 8), fetch64(s + 16), fetch64(s + 24), a, b);
}

}  // namespace

std::uint64_t cityHash64(const char* s, std::size_t len) {
    if (len <= 16)
        return hashLen0to16(s, len);
    if (len <= 32)
        return hashLen17to32(s, len);
    if (len <= 64)
        return hashLen33to64(s, len);

    // Longer input: hash the last 64 bytes first, then walk 64-byte chunks
    // keeping 56 bytes of state.
    u64 x = fetch64(s + len - 40);
    // The tail state comes from the last 64 bytes, so bytes that the loop below never reaches
    // still enter the hash.
    u64 y = fetch64(s + len - 16) + fetch64(s + len - 56);
    u64 z = hashLen16(fetch64(s + len - 48) + len, fetch64(s + len - 24));
    Pair v = weakHashLen32WithSeeds(s + len - 64, len, z);
    Pair w = weakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + fetch64(s);

    // Rounds len - 1 down to a multiple of 64 to count loop bytes: len 65 gives 64, one pass; len
    // 128 gives 64, one pass, with bytes 64-127 covered by the tail state; len 129 gives 128, two
    // passes.
    len = (len - 1) & ~static_cast<std::size_t>(63);
    do {
        x = rotate(x + y + v.first + fetch64(s + 8), 37) * k1;
        y = rotate(y + v.second + fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + fetch64(s + 40);
        z = rotate(z + w.first, 33) * k1;
        v = weakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = weakHashLen32WithSeeds(s + 32, z + w.second, y + fetch64(s + 16));
        // This swap is part of the mixing order; without it the results change.
        std::swap(z, x);
        s += 64;
        len -= 64;
    } while (len != 0);
    // Folds the two 16-byte states and the three words into one value.
    return hashLen16(hashLen16(v.first, w.first) + shiftMix(y) * k1 + z, hashLen16(v.second, w.second) + x);
}

}  // namespace VM::GP::DETAIL
