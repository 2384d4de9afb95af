/*
 * Checks two UTF-8/UTF-16 families on shared tables. The lenient functions drop ill-formed UTF-8
 * and unpaired surrogates without a replacement character. The strict ones throw
 * boost::system::system_error with a message naming the direction that failed. Every well-formed
 * row must convert both ways through each function.
 */
#include "vm/gp/Text.h"

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <string>

namespace {

using VM::GP::sanitizeUtf8;
using VM::GP::utf16ToUtf8;
using VM::GP::utf16ToUtf8Strict;
using VM::GP::utf8ToUtf16;
using VM::GP::utf8ToUtf16Strict;

// Well-formed text in both encodings: ASCII, two-, three- and four-byte forms.
const struct {
    // The wide side holds UTF-16 code units in wchar_t, with surrogate pairs above U+FFFF. The
    // embedded-NUL row gives explicit lengths so the NUL is kept.
    std::string utf8;
    std::wstring utf16;
} wellFormed[] = {
    {"", L""},
    {"plain", L"plain"},
    {"caf\xC3\xA9", L"caf\u00E9"},
    {"\xE2\x82\xAC 5", L"\u20AC 5"},
    {"\xF0\x9F\x98\x80!", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00), L'!'}},
    {"\xF4\x8F\xBF\xBF", std::wstring{wchar_t(0xDBFF), wchar_t(0xDFFF)}},
    {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
};

// Ill-formed UTF-8 and what survives the skipping decoder.
const struct {
    const char* name;
    std::string bytes;
    // The bytes left once bad ones are skipped. In \x41\xC3\x28\x42, the lead C3 and the 0x28 that
    // fails to continue it are both dropped, leaving AB.
    std::string kept;
} illFormedUtf8[] = {
    {"broken pair takes the breaking byte", "\x41\xC3\x28\x42", "AB"},
    {"stray continuation",
     "a\x80"
     "b",
     "ab"},
    {"lead C0",
     "\xC0\xAF"
     "x",
     "x"},
    {"lead C1",
     "\xC1\xBF"
     "x",
     "x"},
    {"lead above F4", "\xF5\x80\x80\x80z", "z"},
    {"overlong three-byte",
     "\xE0\x80\xAF"
     "x",
     "x"},
    {"surrogate code point",
     "\xED\xA0\x80"
     "x",
     "x"},
    {"above U+10FFFF",
     "\xF4\x90\x80\x80"
     "x",
     "x"},
    {"cut off at the end", "abc\xE2\x82", "abc"},
    {"cut off four-byte", "a\xF0\x9F\x98", "a"},
};

TEST(LenientConversion, WellFormedTextRoundTripsLosslessly) {
    for (const auto& c : wellFormed) {
        EXPECT_EQ(c.utf16, utf8ToUtf16(c.utf8)) << c.utf8;
        EXPECT_EQ(c.utf8, utf16ToUtf8(c.utf16)) << c.utf8;
        EXPECT_EQ(c.utf8, utf16ToUtf8(c.utf16.data(), c.utf16.size())) << c.utf8;
        EXPECT_EQ(c.utf8, sanitizeUtf8(c.utf8)) << c.utf8;
    }
}

TEST(LenientConversion, IllFormedUtf8IsDroppedWithoutReplacement) {
    for (const auto& c : illFormedUtf8) {
        // Comparing against the conversion of kept shows the bad bytes vanish instead of becoming
        // U+FFFD.
        EXPECT_EQ(utf8ToUtf16(c.kept), utf8ToUtf16(c.bytes)) << c.name;
        EXPECT_EQ(c.kept, sanitizeUtf8(c.bytes)) << c.name;
    }
}

TEST(LenientConversion, UnpairedSurrogatesAreDropped) {
    const wchar_t high = 0xD800, low = 0xDC00;
    const struct {
        const char* name;
        std::wstring units;
        std::string kept;
    } cases[] = {
        {"lone high surrogate", std::wstring{high}, ""},
        {"lone low surrogate", std::wstring{L'a', low, L'b'}, "ab"},
        {"high surrogate at the end", std::wstring{L'a', high}, "a"},
        {"high then no low takes the unit after it", std::wstring{high, L'A', L'B'}, "B"},
    };
    // A high surrogate followed by a unit that is not a low surrogate loses both, so {high, A, B}
    // keeps only B.
    for (const auto& c : cases)
        EXPECT_EQ(c.kept, utf16ToUtf8(c.units)) << c.name;
}

// The pointer form stops at the first NUL. A null pointer gives empty text even with a count, and
// a count of 1 takes one unit.
TEST(LenientConversion, WideCStringStopsAtNulAndNullIsEmpty) {
    EXPECT_EQ("ab", utf16ToUtf8(L"ab\0cd"));
    EXPECT_EQ("", utf16ToUtf8(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ("", utf16ToUtf8(nullptr, 3));
    EXPECT_EQ("a", utf16ToUtf8(L"abc", 1));
}

TEST(StrictConversion, WellFormedTextConvertsLikeTheLenientFamily) {
    for (const auto& c : wellFormed) {
        EXPECT_EQ(c.utf16, utf8ToUtf16Strict(c.utf8)) << c.utf8;
        EXPECT_EQ(c.utf8, utf16ToUtf8Strict(c.utf16)) << c.utf8;
    }
}

// Returns what() of a boost system_error, or "no error" when the call succeeds; any other
// exception escapes and fails the test.
template <typename Conversion, typename Input>
std::string conversionError(Conversion convert, const Input& input) {
    try {
        convert(input);
    } catch (const boost::system::system_error& error) {
        return error.what();
    }
    return "no error";
}

TEST(StrictConversion, IllFormedUtf8Throws) {
    for (const auto& c : illFormedUtf8) {
        const std::string what = conversionError(utf8ToUtf16Strict, c.bytes);
        // rfind with start 0 returns 0 only when the message begins with the prefix.
        EXPECT_EQ(0u, what.rfind("boost::filesystem::path codecvt to wstring", 0)) << c.name << ": " << what;
    }
    // A lone byte 0x80, and a surrogate pair spelt as two three-byte forms.
    for (const std::string bytes : {"\x80", "\xED\xA0\x80\xED\xB0\x80"}) {
        const std::string what = conversionError(utf8ToUtf16Strict, bytes);
        EXPECT_EQ(0u, what.rfind("boost::filesystem::path codecvt to wstring", 0)) << what;
    }
}

TEST(StrictConversion, UnpairedSurrogatesThrow) {
    const wchar_t high = 0xD800, low = 0xDC00;
    // Each row holds a surrogate without its partner: a high alone, a low after a letter, a high
    // at the end, and a high before a letter.
    const std::wstring cases[] = {{high}, {L'a', low}, {L'a', high}, {high, L'A'}};
    for (const auto& units : cases) {
        const std::string what = conversionError(utf16ToUtf8Strict, units);
        EXPECT_EQ(0u, what.rfind("boost::filesystem::path codecvt to string", 0)) << what;
    }
}

}  // namespace
