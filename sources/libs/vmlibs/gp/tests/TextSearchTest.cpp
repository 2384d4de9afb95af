/*
 * Checks byte-based UTF-8 matching. One function measures a common prefix in bytes of the first
 * text, and another finds a pattern ignoring case and returns a byte position. Decoding throws
 * std::out_of_range on any ill-formed sequence, and TextShortener decodes by the same rule.
 */
#include "vm/gp/Text.h"
#include "vm/gp/TextShortener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

using VM::GP::TextShortener;
using VM::GP::utf8CommonPrefixLength;
using VM::GP::utf8FindNoCase;

constexpr auto npos = std::string::npos;

// Offsets at or past the end give 0. Case folding works per code point, so É against é counts 6
// bytes: 2 for É and 4 for COLE. Four-byte forms are compared as is, so the Deseret pair stops at
// 0 even when case is ignored.
TEST(Utf8CommonPrefixLength, CountsMatchingBytesOfTheTextFromTheOffset) {
    const struct {
        std::string text, other;
        std::size_t offset;
        bool caseSensitive;
        std::size_t expected;
    } cases[] = {
        {"abcX", "ABCY", 0, false, 3},
        {"abcX", "ABCY", 0, true, 0},
        {"abcX", "abcY", 4, true, 0},
        {"abcX", "abcY", 9, false, 0},
        {"Mixer Window", "Mixer", 0, true, 5},
        {"hello world", "WORLD!", 6, false, 5},
        {"ab", "abc", 0, true, 2},
        {"abc", "", 0, true, 0},
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole",
         0, false, 6},                                                          // É vs é
        {"\xD0\x9F\xD0\xA0\xD0\x98", "\xD0\xBF\xD1\x80\xD0\xB8", 0, false, 6},  // ПРИ vs при
        {"\xC3\x89"
         "COLE",
         "\xC3\xA9"
         "cole",
         0, true, 0},
        {"\xF0\x90\x90\x80x", "\xF0\x90\x90\x80X", 0, false, 5},  // beyond U+FFFF as is
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", 0, false, 0},    // Deseret capital vs small
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, utf8CommonPrefixLength(c.text, c.other, c.offset, c.caseSensitive))
            << c.text << " / " << c.other << " @" << c.offset;
}

// An empty pattern matches at the offset itself, up to the text's length, and past that npos comes
// back. Positions count bytes, so CAF\xC3\x89 after é, t, é and a space (2+1+2+1 bytes) is found
// at 6.
TEST(Utf8FindNoCase, ReturnsTheBytePositionOfTheFirstMatchFromTheOffset) {
    const struct {
        std::string text, pattern;
        std::size_t offset, expected;
    } cases[] = {
        {"my document", "DOC", 0, 3},
        {"doc doc", "DOC", 1, 4},
        {"doc doc", "doc", 5, npos},
        {"my document", "docs", 0, npos},
        {"abc", "abcd", 0, npos},
        {"abc", "", 0, 0},
        {"abc", "", 2, 2},
        {"abc", "", 3, 3},
        {"abc", "a", 4, npos},
        {"", "a", 0, npos},
        {"\xC3\xA9t\xC3\xA9 CAF\xC3\x89", "caf\xC3\xA9", 0, 6},
        {"x\xC3\xA9"
         "a",
         "A", 0, 3},
        {"\xF0\x9F\x98\x80 smile", "SMILE", 0, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, utf8FindNoCase(c.text, c.pattern, c.offset))
            << c.text << " / " << c.pattern << " @" << c.offset;
}

// Each sequence must throw whether it sits in the text or in the pattern.
TEST(Utf8Decoding, InvalidSequencesThrowOutOfRange) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"stray continuation", "a\x80"},          {"lead C0 (overlong)", "\xC0\xAF"},
        {"overlong three-byte", "\xE0\x80\xAF"},  {"overlong four-byte", "\xF0\x8F\xBF\xBF"},
        {"surrogate code point", "\xED\xA0\x80"}, {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"missing continuation", "\xC3\x28"},     {"cut off at the end", "ab\xE2\x82"},
    };
    // The text shortener decodes by the same rule: cutting from the start steps
    // over every code point after "ab", into the bad bytes.
    const TextShortener atStart(TextShortener::EllipsisAtStart, "...", 3);
    const TextShortener::tTextWidthFunction byteWidth = [](const char* text) {
        return static_cast<std::int32_t>(std::strlen(text));
    };
    const TextShortener::tFitLengthFunction byteFit = [](const char* text, std::int32_t width) {
        return std::min(static_cast<std::int32_t>(std::strlen(text)), std::max(width, 0));
    };
    for (const auto& c : cases) {
        EXPECT_THROW(utf8FindNoCase(c.bytes, "z", 0), std::out_of_range) << c.name;
        EXPECT_THROW(utf8FindNoCase("abc", c.bytes, 0), std::out_of_range) << c.name;
        // Eight good bytes come first, so cutting from the start for width 3 has to step through
        // them into the bad tail.
        const std::string text = "abcdefgh" + c.bytes;
        std::string out;
        EXPECT_THROW(atStart.shorten(out, text.c_str(), text.size(), 3, byteWidth, byteFit), std::out_of_range)
            << c.name;
    }
    try {
        // \x80 right after a is a stray continuation byte, and the exception message is checked
        // word for word.
        utf8CommonPrefixLength("a\x80", "ab", 0, true);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character", error.what());
    }
}

TEST(Utf8Decoding, AnOffsetInsideASequenceIsInvalid) {
    // Offset 1 lands on the continuation byte of a two-byte form, so decoding starts in the middle
    // of a sequence.
    EXPECT_THROW(utf8CommonPrefixLength("\xC3\xA9", "x", 1, true), std::out_of_range);
    EXPECT_THROW(utf8FindNoCase("\xC3\xA9", "x", 1), std::out_of_range);
}

}  // namespace
