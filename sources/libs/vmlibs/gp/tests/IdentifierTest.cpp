/*
 * Checks Identifier, a trivially copyable handle to a byte string interned in one table shared
 * across the process. Equal texts, whether given as a char pointer with a length or as a
 * std::string, must yield equal handles. Embedded NULs count as part of the text, and the empty
 * text maps to Identifier::empty(). The tests also pin the hash to fixed 64-bit values, check that
 * texts landing in the same low-bit bucket stay apart, and check that threads interning the same
 * texts concurrently get identical handles.
 */
#include "vm/gp/Identifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using VM::GP::Identifier;

static_assert(std::is_trivially_copyable_v<Identifier>, "an identifier is a plain pointer");

// Made during static initialisation, as the style tables make theirs.
const Identifier staticIdentifier("made-before-main", 16);

TEST(Identifier, StaticallyMadeIdentifiersShareTheTable) {
    EXPECT_EQ(staticIdentifier, Identifier(std::string("made-before-main")));
}

TEST(Identifier, EqualTextsGiveTheSameHandle) {
    // Only the given length counts, so Identifier("font-size", 4) below interns "font" alone.
    // Comparison is by exact bytes and case.
    const Identifier fromChars("font-size", 9);
    const Identifier fromString(std::string("font-size"));
    EXPECT_EQ(fromChars, fromString);
    EXPECT_EQ("font-size", fromString.str());
    EXPECT_NE(fromChars, Identifier(std::string("Font-size")));
    EXPECT_EQ(Identifier(std::string("font")), Identifier("font-size", 4));
}

TEST(Identifier, ATextIsInternedOnceAnIdentifierOfItIsMade) {
    // The text must be one no other test interns, because the table is process-wide and the first
    // check expects it to be absent.
    const std::string text = "made-only-by-this-test";
    EXPECT_FALSE(Identifier::isInterned(text.data(), text.size()));
    EXPECT_FALSE(Identifier::isInterned(text.data(), 4)) << "a prefix is a text of its own";
    const Identifier made(text);
    EXPECT_TRUE(Identifier::isInterned(text.data(), text.size()));
    // Interning the full text does not register its 4-byte prefix.
    EXPECT_FALSE(Identifier::isInterned(text.data(), 4));
}

TEST(Identifier, EmptyTextIsTheEmptyIdentifier) {
    EXPECT_EQ(Identifier::empty(), Identifier(std::string()));
    EXPECT_EQ(Identifier::empty(), Identifier(nullptr, 0));
    EXPECT_EQ("", Identifier::empty().str());
    // Matches the length-0 hash in the hash-vector test below.
    EXPECT_EQ(0x9AE16A3B2F90404FULL, Identifier::empty().hash());
}

TEST(Identifier, EmbeddedNulIsPartOfTheText) {
    const Identifier withNul(std::string("ab\0cd", 5));
    const Identifier prefix(std::string("ab"));
    EXPECT_NE(withNul, prefix);
    EXPECT_EQ(5u, withNul.str().size());
    EXPECT_EQ(withNul, Identifier("ab\0cd", 5));
    // equals reads a C string, which ends at the first NUL. It therefore sees "ab", which differs
    // from the 5-byte text.
    EXPECT_FALSE(withNul.equals("ab"));
}

TEST(Identifier, EqualsComparesTheWholeTextWithACString) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"abc", true}, {"abcd", false}, {"ab", false}, {"ABC", false}, {"", false}, {nullptr, false},
    };
    const Identifier abc(std::string("abc"));
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, abc.equals(c.text)) << (c.text ? c.text : "null");
    EXPECT_TRUE(Identifier::empty().equals(""));
}

// Published CityHash64 v1.1 test vectors: the hash of `length` bytes at offset
// length * length of a pseudo-random megabyte; one case per length branch and
// across the 64-byte loop.
TEST(Identifier, HashIsCityHash64Version1_1) {
    // Built once per process, because the vector is static. Each step mixes two 64-bit
    // accumulators with an xor-shift by 41 and a multiply, adds the index into b, and keeps bits
    // 37 to 44 of b as the next byte.
    static std::vector<char> data = [] {
        const std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
        std::vector<char> bytes(1 << 20);
        std::uint64_t a = 9, b = 777;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            a += b;
            b += a;
            a = (a ^ (a >> 41)) * k0;
            b = (b ^ (b >> 41)) * k0 + i;
            bytes[i] = static_cast<char>(static_cast<unsigned char>(b >> 37));
        }
        return bytes;
    }();
    const struct {
        std::size_t length;
        std::uint64_t expected;
    } cases[] = {
        {0, 0x9ae16a3b2f90404fULL},   {1, 0x541150e87f415e96ULL},   {3, 0xef923a7a1af78eabULL},
        {4, 0x11df592596f41d88ULL},   {7, 0x1b5a063fb4c7f9f1ULL},   {8, 0xa0f10149a0e538d6ULL},
        {16, 0x3ead5f21d344056ULL},   {17, 0x6abbfde37ee03b5bULL},  {32, 0x782fa1b08b475e7ULL},
        {33, 0xc5dc19b876d37a80ULL},  {64, 0xe88419922b87176fULL},  {65, 0x105191e0ec8f7f60ULL},
        {128, 0xb2e23e8116c2ba9fULL}, {129, 0x8aa77f52d7868eb9ULL}, {298, 0x74c0b8a6821faafeULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Identifier(data.data() + c.length * c.length, c.length).hash()) << c.length;
    // Hashing the whole megabyte runs the long-input loop many times over.
    EXPECT_EQ(0x5fb5e48ac7b7fa4fULL, Identifier(data.data(), data.size()).hash());
}

TEST(Identifier, TextsSharingABucketStayDistinct) {
    // Among 4097 texts two must share the low 12 bits of their hash.
    std::vector<std::uint64_t> bucketOwner(4096, UINT64_MAX);
    std::string first, second;
    // The loop stops as soon as a clash is found. With 4096 buckets, this takes at most 4097
    // texts.
    for (std::uint64_t i = 0; second.empty(); ++i) {
        const std::string text = "bucket-" + std::to_string(i);
        // Masking with 4095 keeps the low 12 bits. The first and second texts have different bytes
        // but the same masked value.
        const std::uint64_t bucket = Identifier(text).hash() & 4095;
        if (bucketOwner[bucket] != UINT64_MAX) {
            first = "bucket-" + std::to_string(bucketOwner[bucket]);
            second = text;
        }
        bucketOwner[bucket] = i;
    }
    const Identifier a(first), b(second);
    ASSERT_EQ(a.hash() & 4095, b.hash() & 4095);
    EXPECT_NE(a, b);
    EXPECT_EQ(first, a.str());
    EXPECT_EQ(second, b.str());
    // Making each identifier again must find the stored entry of the same text, not its bucket
    // neighbour.
    EXPECT_EQ(a, Identifier(first));
    EXPECT_EQ(b, Identifier(second));
}

TEST(Identifier, ThreadsInterningTheSameTextsGetTheSameHandles) {
    constexpr int kThreads = 8, kTexts = 2000;
    std::vector<std::vector<Identifier>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own seen[t], so the result vectors need no locking. The join
        // loop finishes before anything reads them.
        threads.emplace_back([t, &seen] {
            seen[t].reserve(kTexts);
            // Odd threads walk backwards, so both ends race for new entries.
            for (int n = 0; n < kTexts; ++n) {
                // Odd threads visit texts from the last to the first. seen[t][n] therefore holds
                // text i, where i is n for even threads and kTexts - 1 - n for odd ones.
                const int i = (t % 2) ? kTexts - 1 - n : n;
                seen[t].push_back(Identifier("concurrent-" + std::to_string(i)));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int n = 0; n < kTexts; ++n) {
            const int i = (t % 2) ? kTexts - 1 - n : n;
            // Thread 0 walked forwards, so seen[0][i] is text i, and every other thread's handle
            // for that text must equal it.
            ASSERT_EQ(seen[0][i], seen[t][n]) << t << " " << i;
        }
    }
    for (int i = 0; i < kTexts; ++i)
        EXPECT_EQ("concurrent-" + std::to_string(i), seen[0][i].str());
}

}  // namespace
