/*
 * Tests the readers for a path or text forwarded with a byte size stated by the sender, and the
 * URL check applied to such texts. Each reader gets a buffer cut to exactly the stated size, so
 * any read past it leaves the heap block. The table cases expect an empty optional when there is
 * no terminator inside the size, when the contents are empty, when the size is odd for a path,
 * when the length is over the cap, and for null data. isUrl is compared with a regular expression
 * for URI references on short texts, then checked at the forwarding cap and far past it.
 */
#include "vm/uia/Url.h"
#include "../src/application/ForwardedText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

using VM::UIA::DETAIL::MaxForwardedPathUnits;
using VM::UIA::DETAIL::MaxForwardedTextBytes;
using VM::UIA::DETAIL::readForwardedPath;
using VM::UIA::DETAIL::readForwardedText;

// Copies two bytes per unit from the string's storage; an empty string skips the memcpy and gives
// no bytes.
std::vector<unsigned char> utf16Bytes(const std::wstring& units) {
    std::vector<unsigned char> bytes(units.size() * 2);
    if (!units.empty())
        std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

TEST(ForwardedText, PathsAreReadWithinTheirSizeAndRefusedWithoutTerminator) {
    const std::wstring longest(MaxForwardedPathUnits, L'a');
    const struct {
        const char* name;
        std::vector<unsigned char> payload;
        std::size_t size;  // as the sender states it
        std::optional<std::wstring> path;
    } cases[] = {
        {"terminated", utf16Bytes(std::wstring(L"C:\\q7\\x.bin") + L'\0'), 24, L"C:\\q7\\x.bin"},
        {"terminator before the end", utf16Bytes(std::wstring(L"ab\0cd\0", 6)), 12, L"ab"},
        {"no terminator", utf16Bytes(L"C:\\q7"), 10, std::nullopt},
        {"terminator only past the stated size", utf16Bytes(std::wstring(L"C:\\q7") + L'\0'), 10, std::nullopt},
        {"odd size", utf16Bytes(std::wstring(L"C:\\q7") + L'\0'), 11, std::nullopt},
        {"size 0", utf16Bytes(std::wstring(L"C:\\q7") + L'\0'), 0, std::nullopt},
        {"empty path", utf16Bytes(std::wstring(1, L'\0')), 2, std::nullopt},
        {"the longest path", utf16Bytes(longest + L'\0'), (longest.size() + 1) * 2, longest},
        {"one unit too long", utf16Bytes(longest + L"a" + L'\0'), (longest.size() + 2) * 2, std::nullopt},
    };
    // In "terminator only past the stated size" the payload has six units, but size 10 covers only
    // the five characters, so no terminator is seen. In "the terminated" case, 11 characters plus
    // the terminator make 12 units, which is 24 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.size, c.payload.size());
        // A copy of exactly the stated size, so that a read past it is caught by the heap checks.
        std::vector<unsigned char> exact(c.payload.begin(), c.payload.begin() + c.size);
        // For size 0 the cut copy is empty, so the full payload's pointer is passed instead, with
        // size 0.
        EXPECT_EQ(c.path, readForwardedPath(exact.empty() ? c.payload.data() : exact.data(), c.size));
    }
    // Null data is refused even with a non-zero size.
    EXPECT_EQ(std::nullopt, readForwardedPath(nullptr, 8));
}

TEST(ForwardedText, TextsAreReadWithinTheirSizeAndCapped) {
    // A text of exactly MaxForwardedTextBytes before its terminator is accepted; one byte more is
    // refused.
    const std::string longest(MaxForwardedTextBytes, 'a');
    const struct {
        const char* name;
        std::string payload;
        std::size_t size;
        std::optional<std::string> text;
    } cases[] = {
        {"terminated", std::string("https://example.com/", 21), 21, "https://example.com/"},
        {"UTF-8 passes unchanged", std::string("h\xc3\xbc", 4), 4, "h\xc3\xbc"},
        {"no terminator", "https://example.com/", 20, std::nullopt},
        {"size 0", std::string("a", 2), 0, std::nullopt},
        {"empty text", std::string(1, '\0'), 1, std::nullopt},
        {"the longest text", longest + '\0', longest.size() + 1, longest},
        {"one byte too long", longest + "a" + '\0', longest.size() + 2, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> exact(c.payload.begin(), c.payload.begin() + c.size);
        // As for paths, only the stated size is copied; an empty copy falls back to the payload's
        // pointer.
        EXPECT_EQ(c.text, readForwardedText(exact.empty() ? c.payload.data() : exact.data(), c.size));
    }
    EXPECT_EQ(std::nullopt, readForwardedText(nullptr, 8));
}

// The expression accepts nearly every text: only '.' of the fragment stops at a line break.
// The scan must answer as the expression does; the expression itself is the oracle here,
// on texts short enough for its recursive executor.
TEST(Url, AnswersAsTheUriReferenceExpression) {
    const std::regex uriReference(R"(^(([^:\/?#]+):)?(//([^\/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)",
                                  std::regex::ECMAScript);
    const struct {
        const char* text;
        bool url;
    } cases[] = {
        {"https://example.com/a?b=c#d", true},
        {"mailto:someone@example.com", true},
        {"relative/path", true},
        {"", true},
        {"two\nlines", true},
        {"carriage\rreturn?q", true},
        {"C:\\not\\there.txt", true},
        {"#", true},
        {"a#b#c", true},
        {"line\nbreak before #fragment", true},
        {"https://example.com/#frag\nment", false},
        {"https://example.com/#frag\rment", false},
        {"#\n", false},
        {"a#b#c\r", false},
        {"?#x\n?", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The ASSERT checks each expected answer against the expression itself first, so the table
        // cannot disagree with the oracle.
        ASSERT_EQ(c.url, std::regex_match(c.text, uriReference));
        EXPECT_EQ(c.url, VM::UIA::isUrl(c.text));
    }
    // Null is not a URL.
    EXPECT_FALSE(VM::UIA::isUrl(nullptr));
}

// Forwarded texts reach the cap; the answer must not cost a frame per character.
TEST(Url, TextsAtTheForwardingCapAreDecided) {
    const std::string address = "http://" + std::string(MaxForwardedTextBytes - 7, 'a');
    ASSERT_EQ(MaxForwardedTextBytes, address.size());
    EXPECT_TRUE(VM::UIA::isUrl(address.c_str()));
    // Two capped parts joined by '#' are still decided, and a line break after the fragment turns
    // the answer to false.
    EXPECT_TRUE(VM::UIA::isUrl((address + "#" + address).c_str()));
    EXPECT_FALSE(VM::UIA::isUrl((address + "#" + address + "\n").c_str()));
    // Any length is decided in one pass, without a frame per character.
    const std::string huge = "http://" + std::string(std::size_t{1} << 22, 'a');
    EXPECT_TRUE(VM::UIA::isUrl(huge.c_str()));
    EXPECT_FALSE(VM::UIA::isUrl((huge + "#\r").c_str()));
}

}  // namespace
