/*
 * Checks that asciiString keeps only text of 7-bit bytes without NUL, and that isWordSeparator is
 * false only for ASCII letters and digits.
 */
#include "vm/gp/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiString, KeepsPureSevenBitTextAndEmptiesAnythingElse) {
    // One byte of 0xE9 or an embedded NUL empties the whole result; 0x7F is kept because it is
    // still 7-bit.
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"abcde", "abcde"},
        {"ab\xE9"
         "de",
         ""},
        {std::string("ab\0de", 5), ""},
        {"", ""},
        {"\x7F", "\x7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, VM::GP::asciiString(c.bytes.data(), c.bytes.size())) << c.bytes;
}

TEST(IsWordSeparator, OnlyAsciiLettersAndDigitsAreNot) {
    // Every byte value from 0 to 255, so bytes above 0x7F must count as separators.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        EXPECT_EQ(!alnum, VM::GP::isWordSeparator(c)) << b;
    }
}

}  // namespace
