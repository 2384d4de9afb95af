/*
 * Compares and searches UTF-8 text one code point at a time, optionally passing both sides through
 * DETAIL::upperCaseWin32 before each comparison. Results are byte offsets and byte counts within
 * the searched text. These counts can differ from the bytes consumed in the other string whenever
 * matching code points are encoded with different lengths.
 */
#include "vm/gp/Text.h"

#include "common/UpperCase.h"
#include "common/Utf8Decoding.h"

namespace VM::GP {
namespace {

char32_t folded(char32_t codePoint, bool caseSensitive) {
    return caseSensitive ? codePoint : DETAIL::upperCaseWin32(codePoint);
}

}  // namespace

// Returns how many bytes of text, starting at offset, match other code point by code point.
// Example, case-sensitive: text "xyab", other "abc" and offset 2 compare a and b, then text ends,
// giving 2.
std::size_t utf8CommonPrefixLength(const std::string& text, const std::string& other, std::size_t offset,
                                   bool caseSensitive) {
    if (offset >= text.size())
        return 0;
    std::size_t position = offset;
    std::size_t otherPosition = 0;
    while (position < text.size() && otherPosition < other.size()) {
        const DETAIL::CodePoint mine = DETAIL::decodeUtf8At(text, position);
        const DETAIL::CodePoint theirs = DETAIL::decodeUtf8At(other, otherPosition);
        if (folded(mine.value, caseSensitive) != folded(theirs.value, caseSensitive))
            break;
        position += mine.length;
        otherPosition += theirs.length;
    }
    return position - offset;
}

std::size_t utf8FindNoCase(const std::string& text, const std::string& pattern, std::size_t offset) {
    if (offset > text.size())
        return std::string::npos;
    // An empty pattern matches at offset, even when offset equals the text size.
    if (pattern.empty())
        return offset;
    // Each start advances by a whole code point, so a match is only ever reported at a code point
    // boundary.
    for (std::size_t start = offset; start < text.size(); start += DETAIL::decodeUtf8At(text, start).length) {
        std::size_t position = start;
        std::size_t patternPosition = 0;
        while (patternPosition < pattern.size()) {
            // Every later start has even fewer code points left.
            if (position >= text.size())
                return std::string::npos;
            const DETAIL::CodePoint mine = DETAIL::decodeUtf8At(text, position);
            const DETAIL::CodePoint wanted = DETAIL::decodeUtf8At(pattern, patternPosition);
            if (folded(mine.value, false) != folded(wanted.value, false))
                break;
            position += mine.length;
            patternPosition += wanted.length;
        }
        if (patternPosition == pattern.size())
            return start;
    }
    return std::string::npos;
}

}  // namespace VM::GP
