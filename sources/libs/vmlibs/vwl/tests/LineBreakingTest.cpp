// Breaking a text into lines of a width, measured with the toolkit's default
// font (DejaVu Sans at 12 pixels); the widths come from FreeType directly.

#include "FreeTypeReference.h"

#include "vm/uia/Font.h"
#include "vm/uia/Utf8CharacterIterator.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/LineBreaking.h"
#include "vm/vwl/ManagerContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace VM::VWL {
namespace {

using Testing::FreeTypeReference;

// Turns the start offsets from breakLines into line strings. The list holds 0, each line start and
// text.size(). For example, "abc def" with {0, 4, 7} gives "abc " and "def". N offsets give N - 1
// lines, and fewer than two give none.
std::vector<std::string> linesOf(const std::string& text, const std::vector<std::size_t>& starts) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i)
        lines.push_back(text.substr(starts[i], starts[i + 1] - starts[i]));
    return lines;
}

class LineBreakingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library is set up before the default font is fetched from the manager container.
        init_vwl();
        font = managerContainer()->getFont(defaultFontDescription());
        ASSERT_NE(nullptr, font) << "font resource 1 missing";
        ASSERT_TRUE(reference12.loaded()) << VWL_TEST_FONT;
        ASSERT_TRUE(reference24.loaded()) << VWL_TEST_FONT;
    }
    void TearDown() override {
        // Restores scale 1 before exit_vwl, undoing the setScale(2) of the scale test.
        if (font)
            font->setScale(1.0f);
        exit_vwl();
    }

    UIA::Font* font = nullptr;
    // There are two references: 12 pixels for scale 1, and 24 device pixels for the same font at
    // scale 2.
    FreeTypeReference reference12{12};
    FreeTypeReference reference24{24};
};

// A delta of -1 makes the width one pixel short of the measured text, so its last letter
// overflows. An empty measured text gives width 0, narrower than any letter.
struct WrapCase {
    const char* name;
    std::string text;
    std::string measured;  // the content width is this text's width plus delta
    int delta;
    std::vector<std::string> lines;
};

TEST_F(LineBreakingTest, BreaksAtSpacesHyphensAndSlashesOrCutsLongWords) {
    const WrapCase cases[] = {
        {"the overflowing letter moves its word down", "abc def", "abc d", -1, {"abc ", "def"}},
        {"a text that fits stays one line", "abc def", "abc def", 0, {"abc def"}},
        {"a word wider than the width is cut at the overflowing letter", "abcdefgh", "abcd", 0, {"abcd", "efgh"}},
        {"a hyphenated word breaks after the hyphen", "well-known", "well-kn", -1, {"well-", "known"}},
        {"a slash and a backslash are break points", "and/or x\\y", "and/or x\\", -1, {"and/or ", "x\\y"}},
        {"two spaces both end the first line", "ab  cd", "ab  c", -1, {"ab  ", "cd"}},
        {"line feeds break and stay with their line", "ab\ncd", "abcdef", 0, {"ab\n", "cd"}},
        {"a text ending in a line feed has an empty last line", "ab\n", "abcdef", 0, {"ab\n", ""}},
        {"the empty text is one empty line", "", "abc", 0, {""}},
        {"a break character followed by another is no break point", "a--b", "a--", 0, {"a--", "b"}},
        {"letters are cut between code points",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9",
         0,
         {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
        {"a width below one letter keeps one letter per line and no empty line", "abc", "", 0, {"a", "b", "c"}},
    };
    for (const WrapCase& c : cases) {
        // The case name labels any failure inside this loop iteration.
        SCOPED_TRACE(c.name);
        // Example: "abc d" minus one pixel lets "abc " fit but not the "d". The break then falls
        // after the space, giving "abc " and "def".
        const int width = reference12.width(c.measured) + c.delta;
        // breakLines is called at scale 1, matching reference12.
        EXPECT_EQ(c.lines, linesOf(c.text, DETAIL::breakLines(c.text, width, *font, 1.0f)));
    }
}

TEST_F(LineBreakingTest, AWordTooLongForTheNewLineIsCutThereAsWell) {
    // "i bcd" fits exactly; "M" overflows it, and "bcdM" alone is still too wide,
    // since an M is wider than "i ".
    ASSERT_GT(reference12.width("M"), reference12.width("i "));
    const std::string text = "i bcdMM";
    // The width is exactly that of "i bcd". The first M overflows, so the line breaks after the
    // space. "bcdM" is then still too wide, so the word is cut before the M as well.
    const int width = reference12.width("i bcd");
    EXPECT_EQ((std::vector<std::string>{"i ", "bcd", "MM"}),
              linesOf(text, DETAIL::breakLines(text, width, *font, 1.0f)));
}

TEST_F(LineBreakingTest, AtScaleTwoWidthsAreDevicePixelsHalved) {
    font->setScale(2.0f);
    const std::string text = "abc def";
    // At scale 2, widths given to breakLines are in points: the 24-pixel advances halved and
    // rounded.
    const auto points = [&](const std::string& s) { return static_cast<int>(std::lround(reference24.width(s) / 2.0)); };
    // This guards the case below. If "abc " did not fit in one point less than "abc d", the
    // expected split would not be tested.
    ASSERT_LE(points("abc "), points("abc d") - 1);
    EXPECT_EQ((std::vector<std::string>{"abc ", "def"}),
              linesOf(text, DETAIL::breakLines(text, points("abc d") - 1, *font, 2.0f)));
    // A width exactly equal to the text's width still fits, since only a wider line breaks.
    EXPECT_EQ((std::vector<std::string>{"abc def"}),
              linesOf(text, DETAIL::breakLines(text, points("abc def"), *font, 2.0f)));
}

// The rule the breaking follows, written the slow way: every prefix of the
// line measured whole with the font's textWidth.
std::vector<std::size_t> breakByPrefixes(const std::string& text, int contentWidth, const UIA::Font& font) {
    // Measures the byte range as one whole string; an empty or reversed range counts as 0.
    const auto width = [&](std::size_t from, std::size_t to) {
        return to <= from ? 0 : font.textWidth(text.data() + from, static_cast<int>(to - from));
    };
    const auto breakAt = [](char c) { return c == ' ' || c == '-' || c == '/' || c == '\\'; };
    // starts always begins with 0. Each push opens a new line, and the text's size closes the last
    // one.
    std::vector<std::size_t> starts{0};
    // lineStart is the current line's first byte. candidate is the byte of the last usable break
    // character on it, equal to lineStart when there is none. p is the first byte of the current
    // code point.
    std::size_t lineStart = 0, candidate = 0, p = 0;
    // Stepping code point by code point, while measuring the whole prefix, lets combining marks be
    // measured together with the letter they follow.
    UIA::Utf8CharacterIterator it(text.data(), text.data() + text.size(), UIA::Utf8CharacterIterator::SingleCodePoint);
    while (it.next()) {
        const auto next = static_cast<std::size_t>(it.cursor - text.data());
        // A line feed stays with its line, and the next line starts after it. A text ending in one
        // also gets the final text.size() push, so its last line is empty.
        if (it.codePoints[0] == '\n') {
            starts.push_back(next);
            lineStart = candidate = next;
        } else if (width(lineStart, next) > contentWidth) {
            // The line breaks after the break character, which is one byte, so the next line
            // starts at candidate + 1.
            if (candidate != lineStart) {
                lineStart = candidate = candidate + 1;
                starts.push_back(lineStart);
                // The word carried down may still be too wide up to the overflowing letter. It is
                // then cut before that letter: in "i bcdMM" the lines become "i ", "bcd" and "MM".
                if (p > lineStart && width(lineStart, next) > contentWidth) {
                    starts.push_back(p);
                    lineStart = candidate = p;
                }
            } else if (p > lineStart) {
                starts.push_back(p);
                lineStart = candidate = p;
            }
        }
        // A break character counts only if another byte follows and that byte is not itself a
        // break character. So "a--b" keeps "a--" together, and the second dash is the point.
        if (it.codePoints[0] < 0x80 && breakAt(static_cast<char>(it.codePoints[0])) && next < text.size() &&
            !breakAt(text[next]))
            candidate = p;
        p = next;
    }
    // This closes the last line, which may be empty.
    starts.push_back(text.size());
    return starts;
}

// Measured as it goes, the breaking gives what measuring every prefix gives,
// also where combining marks compose with the letter before them.
TEST_F(LineBreakingTest, MeasuringAsItGoesBreaksWhereEveryPrefixMeasuredWouldBreak) {
    // The pieces mix plain words, every break character, a line feed, a run of spaces and
    // multibyte sequences.
    const std::string pieces[] = {"word ",       "e\xCC\x81t\xC3\xA9 ",
                                  "well-known ", "a/b ",
                                  "x\\y ",       "Mississippi",
                                  "\n",          "o\xCC\x88\xCC\x81\xCC\x83\xCC\x84 ",
                                  "  ",          "W"};
    std::string text;
    // A fixed seed gives the same 400-piece text on every run, so a failure can be reproduced.
    unsigned state = 7;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245u + 12345u;
        // The linear congruential step's bits from 16 up pick one of the 10 pieces.
        text += pieces[(state >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    // The widths run from 0, where every code point gets its own line, up to 300.
    for (int width : {0, 3, 20, 47, 90, 300}) {
        SCOPED_TRACE(width);
        // Whole offset vectors are compared, so a difference shows where it starts and not only in
        // the line text.
        EXPECT_EQ(breakByPrefixes(text, width, *font), DETAIL::breakLines(text, width, *font, 1.0f));
    }
}

}  // namespace
}  // namespace VM::VWL
