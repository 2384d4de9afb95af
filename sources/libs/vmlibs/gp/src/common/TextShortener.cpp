/*
 * Shortens UTF-8 text to fit a width, using measuring functions the caller supplies and a strategy
 * chosen by the mode set at construction. shorten copies the input, wraps both functions in a
 * DETAIL::TextMeasure and hands off to the matching DETAIL routine. The helpers here clamp fit
 * lengths and step between code points for those routines.
 */
#include "vm/gp/TextShortener.h"

#include "common/TextShortenerDetail.h"
#include "common/Utf8Decoding.h"

#include <algorithm>

namespace VM::GP {

namespace DETAIL {

// Clamps the caller's answer into 0..text.size(), so a negative or oversized reply cannot index
// past the text.
std::size_t TextMeasure::fitLength(const std::string& text, std::int32_t width) const {
    std::int32_t length = m_fitLength(text.c_str(), width);
    return std::min(static_cast<std::size_t>(std::max(length, 0)), text.size());
}

std::size_t nextCodePoint(const std::string& text, std::size_t position) {
    return position + decodeUtf8At(text, position).length;
}

// Requires position > 0. Walks back over at most three continuation bytes (10xxxxxx) to reach the
// lead byte of the previous code point.
std::size_t previousCodePoint(const std::string& text, std::size_t position) {
    std::size_t start = position - 1;
    while (start > 0 && position - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    // The result is discarded. The call only decodes the code point at start, so a malformed
    // sequence is reported the same way as in nextCodePoint.
    nextCodePoint(text, start);
    return start;
}

}  // namespace DETAIL

TextShortener::TextShortener(std::int32_t mode, const char* ellipsis, std::size_t ellipsisLength)
    : m_mode(mode), m_ellipsis(ellipsis, ellipsisLength) {}

void TextShortener::setReplacement(const std::string& key, const std::string& replacement) {
    // Setting an existing key overwrites its replacement. The map is read only by the Replace
    // mode.
    m_replacements[key] = replacement;
}

std::string& TextShortener::shorten(std::string& out, const char* text, std::size_t length, std::int32_t maxWidth,
                                    const tTextWidthFunction& textWidth, const tFitLengthFunction& fitLength) const {
    const std::string input(text, length);
    // Empty text, and any mode outside EllipsisAtEnd..BalancedMiddle when compared as integers, is
    // returned unchanged.
    if (input.empty() || m_mode < EllipsisAtEnd || m_mode > BalancedMiddle) {
        out = input;
        return out;
    }
    // The measure keeps references to textWidth and fitLength, which stay valid only for this
    // call.
    const DETAIL::TextMeasure measure(textWidth, fitLength);
    switch (m_mode) {
    case EllipsisAtEnd:
        out = DETAIL::shortenAtEnd(input, m_ellipsis, maxWidth, measure);
        break;
    case EllipsisAtStart:
        out = DETAIL::shortenAtStart(input, m_ellipsis, maxWidth, measure);
        break;
    case Path:
        out = DETAIL::shortenPath(input, m_ellipsis, maxWidth, false, measure);
        break;
    case PathWithFolderNames:
        out = DETAIL::shortenPath(input, m_ellipsis, maxWidth, true, measure);
        break;
    case RemoveVowels:
        out = DETAIL::removeVowels(input, maxWidth, measure);
        break;
    case Abbreviate:
        out = DETAIL::abbreviate(input, maxWidth, measure);
        break;
    case Replace:
        out = DETAIL::replace(input, m_replacements, maxWidth, measure);
        break;
    case EllipsisInMiddle:
        out = DETAIL::shortenInMiddle(input, m_ellipsis, maxWidth, measure);
        break;
    case BalancedMiddle:
        out = DETAIL::shortenBalanced(input, m_ellipsis, maxWidth, measure);
        break;
    }
    return out;
}

}  // namespace VM::GP
