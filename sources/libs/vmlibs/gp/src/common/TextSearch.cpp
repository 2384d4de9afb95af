#include "vm/gp/Text.h"

#include "common/UpperCase.h"

#include <stdexcept>

namespace VM::GP {
namespace {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes
};

[[noreturn]] void throwInvalidSequence() {
    throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
}

// The decoding of Boost.Regex's u8_to_u32_iterator, bounded by the end of the text.
CodePoint decodeAt(const std::string& text, std::size_t position) {
    static constexpr char32_t masks[4] = {0x7F, 0x7FF, 0xFFFF, 0x1FFFFF};
    const auto lead = static_cast<unsigned char>(text[position]);
    if ((lead & 0xC0) == 0x80) throwInvalidSequence();

    std::size_t length = 0;
    for (unsigned char bit = 0x80; (lead & bit) != 0 && length < 4; bit >>= 1) ++length;
    if (length == 0) length = 1;
    if (text.size() - position < length) throwInvalidSequence();

    char32_t value = lead;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[position + i]);
        if ((byte & 0xC0) != 0x80) throwInvalidSequence();
        value = (value << 6) | (byte & 0x3F);
    }
    value &= masks[length - 1];
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) throwInvalidSequence();
    if (length > 1 && value <= masks[length - 2]) throwInvalidSequence();  // overlong
    return {value, length};
}

char32_t folded(char32_t codePoint, bool caseSensitive) {
    return caseSensitive ? codePoint : DETAIL::upperCaseWin32(codePoint);
}

}  // namespace

std::size_t utf8CommonPrefixLength(const std::string& text, const std::string& other,
                                   std::size_t offset, bool caseSensitive) {
    if (offset >= text.size()) return 0;
    std::size_t position = offset;
    std::size_t otherPosition = 0;
    while (position < text.size() && otherPosition < other.size()) {
        const CodePoint mine = decodeAt(text, position);
        const CodePoint theirs = decodeAt(other, otherPosition);
        if (folded(mine.value, caseSensitive) != folded(theirs.value, caseSensitive)) break;
        position += mine.length;
        otherPosition += theirs.length;
    }
    return position - offset;
}

std::size_t utf8FindNoCase(const std::string& text, const std::string& pattern, std::size_t offset) {
    if (offset > text.size()) return std::string::npos;
    if (pattern.empty()) return offset;
    for (std::size_t start = offset; start < text.size(); start += decodeAt(text, start).length) {
        std::size_t position = start;
        std::size_t patternPosition = 0;
        while (patternPosition < pattern.size()) {
            // Every later start has even fewer code points left.
            if (position >= text.size()) return std::string::npos;
            const CodePoint mine = decodeAt(text, position);
            const CodePoint wanted = decodeAt(pattern, patternPosition);
            if (folded(mine.value, false) != folded(wanted.value, false)) break;
            position += mine.length;
            patternPosition += wanted.length;
        }
        if (patternPosition == pattern.size()) return start;
    }
    return std::string::npos;
}

}  // namespace VM::GP
