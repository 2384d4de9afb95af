#include "vm/vwl/LineBreaking.h"

#include "vm/uia/Font.h"
#include "vm/uia/Utf8CharacterIterator.h"

#include <cmath>

namespace VM::VWL::DETAIL {

namespace {

bool isBreakCharacter(char c) { return c == ' ' || c == '-' || c == '/' || c == '\\'; }

// The device width of the line so far, as the font's textWidth would measure
// it from the line's start, without measuring the line again for every
// character: whole characters are summed once, and only the last one (a
// base that later combining marks may still compose into another glyph) is
// measured again when the end moves on.
class LineWidth {
public:
    LineWidth(const char* text, const UIA::Font& font) : m_text(text), m_font(font) {}

    void restart(std::size_t start) {
        m_tail = start;
        m_complete = 0;
    }
    // The width up to `to`; `to` never moves back between restarts.
    std::int32_t upTo(std::size_t to) {
        const char* tail = m_text + m_tail;
        std::int32_t tailWidth = 0;
        UIA::Utf8CharacterIterator it(tail, m_text + to);
        const char* before = it.cursor;
        while (it.next()) {
            // A character that another follows is complete.
            if (before != tail) {
                m_complete += tailWidth;
                tail = before;
            }
            tailWidth = m_font.advance(it.codePoints[0]);
            before = it.cursor;
        }
        m_tail = static_cast<std::size_t>(tail - m_text);
        return m_complete + tailWidth;
    }

private:
    const char* m_text;
    const UIA::Font& m_font;
    std::size_t m_tail = 0;
    std::int32_t m_complete = 0;
};

}  // namespace

std::vector<std::size_t> breakLines(const std::string& text, std::int32_t contentWidth, const UIA::Font& font,
                                    float scale) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    LineWidth measured(begin, font);
    std::size_t lineStart = 0;
    const auto startLine = [&](std::size_t start) {
        lineStart = start;
        measured.restart(start);
    };
    const auto overflows = [&](std::size_t to) {
        const float points = static_cast<float>(measured.upTo(to)) / scale;
        return static_cast<std::int32_t>(std::lroundf(points)) > contentWidth;
    };

    std::vector<std::size_t> starts{0};
    std::size_t candidate = 0;
    UIA::Utf8CharacterIterator it(begin, end, UIA::Utf8CharacterIterator::SingleCodePoint);
    std::size_t p = 0;
    while (it.next()) {
        const std::size_t next = static_cast<std::size_t>(it.cursor - begin);
        const std::uint32_t c = it.codePoints[0];
        if (c == '\n') {
            starts.push_back(next);
            startLine(next);
            candidate = next;
        } else if (overflows(next)) {
            if (candidate != lineStart) {
                // The line breaks after the candidate; a word that still does
                // not fit on the new line is cut before the overflowing character.
                startLine(candidate + 1);
                candidate = lineStart;
                starts.push_back(lineStart);
                if (p > lineStart && overflows(next)) {
                    starts.push_back(p);
                    startLine(p);
                    candidate = p;
                }
            } else if (p > lineStart) {
                starts.push_back(p);
                startLine(p);
                candidate = p;
            }
        }
        if (c < 0x80 && isBreakCharacter(static_cast<char>(c)) && next < text.size() && !isBreakCharacter(text[next]))
            candidate = p;
        p = next;
    }
    starts.push_back(text.size());
    return starts;
}

}  // namespace VM::VWL::DETAIL
