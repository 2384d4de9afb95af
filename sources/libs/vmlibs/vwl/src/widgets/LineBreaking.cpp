#include "vm/vwl/LineBreaking.h"

#include "vm/uia/Font.h"
#include "vm/uia/Utf8CharacterIterator.h"

#include <cmath>

namespace VM::VWL::DETAIL {

namespace {

bool isBreakCharacter(char c) {
    return c == ' ' || c == '-' || c == '/' || c == '\\';
}

}  // namespace

std::vector<std::size_t> breakLines(const std::string& text, std::int32_t contentWidth, const UIA::Font& font,
                                    float scale) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto width = [&](std::size_t from, std::size_t to) -> std::int32_t {
        if (to <= from)
            return 0;
        return static_cast<std::int32_t>(
            std::lroundf(static_cast<float>(font.textWidth(begin + from, static_cast<int>(to - from))) / scale));
    };

    std::vector<std::size_t> starts{0};
    std::size_t lineStart = 0;
    std::size_t candidate = 0;
    UIA::Utf8CharacterIterator it(begin, end, UIA::Utf8CharacterIterator::SingleCodePoint);
    std::size_t p = 0;
    while (it.next()) {
        const std::size_t next = static_cast<std::size_t>(it.cursor - begin);
        const std::uint32_t c = it.codePoints[0];
        if (c == '\n') {
            starts.push_back(next);
            lineStart = candidate = next;
        } else if (width(lineStart, next) > contentWidth) {
            if (candidate != lineStart) {
                // The line breaks after the candidate; a word that still does
                // not fit on the new line is cut before the overflowing character.
                lineStart = candidate = candidate + 1;
                starts.push_back(lineStart);
                if (p > lineStart && width(lineStart, next) > contentWidth) {
                    starts.push_back(p);
                    lineStart = candidate = p;
                }
            } else if (p > lineStart) {
                starts.push_back(p);
                lineStart = candidate = p;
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
