// The ten shortening modes through caller-supplied width functions.

#include "vm/gp/Folders.h"
#include "vm/gp/Text.h"
#include "vm/gp/TextShortener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace VM::GP {
namespace {

using tTextWidth = TextShortener::tTextWidthFunction;
using tFitLength = TextShortener::tFitLengthFunction;

// Every byte one unit wide.
const tTextWidth byteWidth = [](const char* text) { return static_cast<std::int32_t>(std::strlen(text)); };
// Returns how many bytes fit in width, clamped between 0 and the text's length, so a negative
// width fits nothing.
const tFitLength byteFit = [](const char* text, std::int32_t width) {
    return std::min(static_cast<std::int32_t>(std::strlen(text)), std::max(width, 0));
};
// A fit function that claims the whole text fits, so shortening must step back.
const tFitLength generousFit = [](const char* text, std::int32_t) {
    // Ignores the width entirely, yet the GenerousFit row still expects abc. at width 4, so the
    // result cannot rest on this count alone.
    return static_cast<std::int32_t>(std::strlen(text));
};

// Matches the 10xxxxxx pattern of UTF-8 continuation bytes.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// Every code point one unit wide.
const tTextWidth codePointWidth = [](const char* text) {
    return static_cast<std::int32_t>(
        std::count_if(text, text + std::strlen(text), [](char c) { return !isContinuation(c); }));
};
// Counts lead bytes and stops at the lead byte of the first code point past width. It thus returns
// the byte length of the first width code points with their continuation bytes. For a\xC3\xA9b at
// width 2, the loop breaks at b and returns 3.
const tFitLength codePointFit = [](const char* text, std::int32_t width) {
    std::int32_t bytes = 0;
    for (std::int32_t units = 0; text[bytes] != '\0'; ++bytes) {
        if (!isContinuation(text[bytes]) && ++units > width)
            break;
    }
    return bytes;
};

enum class Measure { Bytes, CodePoints, GenerousFit };

struct Case {
    std::int32_t mode;
    const char* ellipsis;
    const char* text;
    std::int32_t maxWidth;
    const char* expected;
    Measure measure = Measure::Bytes;
};

// Each row gives mode, ellipsis, text, width and expected result. At width 4, mode 1 keeps 3 bytes
// plus the one-byte ellipsis, and at width 3 a three-byte ellipsis leaves no text. In mode 8, a
// six-byte ellipsis wider than 5 gives way to plain abcde. The sample path is 33 bytes, so width
// 40 keeps it whole, while at width 2 only its last two bytes, xt, remain.
const std::vector<Case> cases = {
    // Unchanged, also for unknown modes.
    {0, ".", "abcdef", 2, "abcdef"},
    {10, ".", "abcdef", 2, "abcdef"},
    {-1, ".", "abcdef", 2, "abcdef"},

    // Ellipsis at the end.
    {1, ".", "abcdef", 4, "abc."},
    {1, ".", "abcdef", 6, "abcdef"},
    {1, ".", "abcdef", 0, ""},
    {1, "", "abcdef", 4, "abcd"},
    {1, "...", "abcdef", 5, "ab..."},
    {1, "...", "abcdef", 3, "..."},
    {1, ".", "abcdef", 4, "abc.", Measure::GenerousFit},
    {1, "\xE2\x80\xA6",
     "Gr\xC3\xBC\xC3\x9F"
     "e aus K\xC3\xB6ln",
     8,
     "Gr\xC3\xBC\xC3\x9F"
     "e a\xE2\x80\xA6",
     Measure::CodePoints},

    // Ellipsis at the start.
    {2, ".", "abcdef", 4, ".def"},
    {2, ".", "abcdef", 0, ""},
    {2, "", "abcdef", 4, "cdef"},
    {2, "\xE2\x80\xA6",
     "Gr\xC3\xBC\xC3\x9F"
     "e aus K\xC3\xB6ln",
     5, "\xE2\x80\xA6K\xC3\xB6ln", Measure::CodePoints},

    // Paths: first folder, ellipsis, last part; whole folders come back while there is room.
    {3, "...", "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\f.txt", 40, "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\f.txt"},
    {3, "...", "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\f.txt", 20, "C:\\...\\f.txt"},
    {3, "...", "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\f.txt", 25, "C:\\...\\eeee\\f.txt"},
    {3, "...", "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\f.txt", 32, "C:\\aaaa\\...\\eeee\\f.txt"},
    {3, "...", "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\f.txt", 11, ".....\\f.txt"},
    {3, "...", "C:\\aaaa\\bbbb\\cccc\\dddd\\eeee\\f.txt", 2, "xt"},
    {3, "...", "C:\\aaaaaaaaaaaaaaa\\f", 19, "C:\\...\\f"},
    {3, "...", "C:\\aaaa\\bbbb\\", 12, "C:\\...\\bbbb\\"},
    {3, "...", "filename.txt", 8, "...e.txt"},
    {3, "...", "C:\\filename.txt", 9, "...me.txt"},

    // Vowel removal.
    {5, "", "Hello World", 8, "HloWorld"},
    {5, "", "Hello World", 3, "HlW"},
    {5, "", "Hello World", 0, ""},
    {5, "", "Hello World", 11, "Hello World"},
    {5, "", "Review queue", 9, "Revwqueue"},
    {5, "", "a-b c", 3, "abc"},

    // Abbreviation.
    {6, "", "hello big world", 12, "HeloBigWorld"},
    {6, "", "hello big world", 13, "hellobigworld"},
    {6, "", "hello big world", 6, "HlBgWr"},
    {6, "", "go route 66abc7", 6, "GRt6bc"},  // a word with digits is never cut
    {6, "", "hello big world", -4, ""},

    // Replacements (see the map below), then abbreviation.
    {7, "", "Left Microphone level", 12, "L Mic level"},
    {7, "", "Left Microphone level", 6, "LMcLvl"},
    {7, "", "left LEFT left", 7, "L L L"},
    {7, "", "Left Microphone level", 30, "Left Microphone level"},

    // Ellipsis in the middle.
    {8, ".", "abcdefghij", 5, "ab.ij"},
    {8, ".", "abcdefghij", 10, "abcdefghij"},
    {8, "", "abcdefghij", 5, "abij"},
    {8, "......", "abcdefghij", 5, "abcde"},

    // Balanced middle by code points.
    {9, "...", "abcdefghijklmnop", 10, "abc...mnop"},
    {9, "..", "abcd efgh ijkl", 11, "abcd..ijkl"},
    {9, "...", "abcdef", 4, ".def"},
    {9, "...", "abc", -5, ""},
    {9, "\xE2\x80\xA6",
     "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"
     "abcdefgh",
     6,
     "\xC3\xA4\xE2\x80\xA6"
     "efgh",
     Measure::CodePoints},
};

std::string shorten(const TextShortener& shortener, const std::string& text, std::int32_t maxWidth, Measure measure) {
    // Pre-filled so that each row also shows shorten replaces whatever out held.
    std::string out = "stale";
    switch (measure) {
    case Measure::Bytes:
        return shortener.shorten(out, text.data(), text.size(), maxWidth, byteWidth, byteFit);
    case Measure::CodePoints:
        return shortener.shorten(out, text.data(), text.size(), maxWidth, codePointWidth, codePointFit);
    case Measure::GenerousFit:
        return shortener.shorten(out, text.data(), text.size(), maxWidth, byteWidth, generousFit);
    }
    return out;
}

TEST(TextShortenerTest, ModesTable) {
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " \"" + c.text + "\" in " + std::to_string(c.maxWidth));
        TextShortener shortener(c.mode, c.ellipsis, std::strlen(c.ellipsis));
        // Every shortener gets the same replacements. The row where left LEFT left becomes L L L
        // in mode 7 shows the key matches regardless of case.
        shortener.setReplacement("Microphone", "Mic");
        shortener.setReplacement("left", "L");
        shortener.setReplacement("", "never");  // an empty key is skipped
        EXPECT_EQ(shorten(shortener, c.text, c.maxWidth, c.measure), c.expected);
    }
}

TEST(TextShortenerTest, EmptyTextStaysEmptyWithoutMeasuring) {
    // Default-constructed function objects throw std::bad_function_call when called, so an empty
    // result shows that empty text is never measured in modes 0 to 9.
    for (std::int32_t mode = 0; mode <= 9; ++mode) {
        SCOPED_TRACE(mode);
        TextShortener shortener(mode, "...", 3);
        std::string out = "stale";
        EXPECT_EQ(shortener.shorten(out, "", 0, 5, tTextWidth(), tFitLength()), "");
    }
}

TEST(TextShortenerTest, DefaultShortenerLeavesTextAlone) {
    TextShortener shortener;
    EXPECT_EQ(shortener.mode(), 0);
    EXPECT_EQ(shortener.ellipsis(), "");
    std::string out;
    // Even at width 1 with empty function objects, the default shortener returns the text
    // unchanged, so nothing is measured.
    EXPECT_EQ(shortener.shorten(out, "abcdef", 6, 1, tTextWidth(), tFitLength()), "abcdef");
}

TEST(TextShortenerTest, Failures) {
    std::string out;
    TextShortener atEnd(1, ".", 1);
    // Mode 1 must measure abcdef against width 3, so the empty width function throws.
    EXPECT_THROW(atEnd.shorten(out, "abcdef", 6, 3, tTextWidth(), byteFit), std::bad_function_call);
    TextShortener balanced(9, ".", 1);
    // 0xFF is not valid UTF-8, and mode 9 decodes code points, so the call throws out_of_range.
    EXPECT_THROW(balanced.shorten(out,
                                  "abc\xFF"
                                  "def",
                                  7, 3, byteWidth, byteFit),
                 std::out_of_range);
}

// The path-prefix table is process-wide: these folders are under a drive
// that no known folder uses.
TEST(TextShortenerTest, FolderNamesStandForTheirPaths) {
    // Prefixes are stored process-wide and outlive this test. The longest matching folder wins:
    // Music Videos over Music over Media.
    TextShortener::addPathPrefix(L"D:\\Media\\");
    TextShortener::addPathPrefix(L"D:\\Media\\Music");
    TextShortener::addPathPrefix(L"D:\\Media\\Music Videos");
    TextShortener::addPathPrefix(L"Media");  // no folder separator: ignored

    // The known folder's bracketed name is its last path element, taken after the final backslash.
    const std::string documents = utf16ToUtf8(documentsFolderPath());
    const std::string documentsName = documents.substr(documents.rfind('\\') + 1);
    const struct {
        std::string text;
        std::int32_t maxWidth;
        std::string expected;
    } pathCases[] = {
        {"D:\\Media\\Music\\song.mp3", 100, "[Music]\\song.mp3"},
        {"D:\\Media\\Music Videos\\clip.mp4", 100, "[Music Videos]\\clip.mp4"},
        // A longer folder that is only a prefix of a name does not match.
        {"D:\\Media\\Musicals\\show.mp3", 100, "[Media]\\Musicals\\show.mp3"},
        {"D:\\Media", 100, "[Media]"},
        {"D:\\Mediation\\notes.txt", 100, "D:\\Mediation\\notes.txt"},
        {"Media\\x", 100, "Media\\x"},
        {"D:\\Media\\Music\\albums\\live\\one.mp3", 24, "[Music]\\...\\one.mp3"},
        // Known folders are added on the first use.
        {documents + "\\report.txt", 100, "[" + documentsName + "]\\report.txt"},
    };
    // Mode 4 replaces a registered folder with its name in brackets, and D:\Media matches even
    // without the trailing backslash it was added with. At width 24, the middle folders are also
    // dropped, leaving [Music]\...\one.mp3.
    TextShortener shortener(4, "...", 3);
    for (const auto& c : pathCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shorten(shortener, c.text, c.maxWidth, Measure::Bytes), c.expected);
    }
}

}  // namespace
}  // namespace VM::GP
