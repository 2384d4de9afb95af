/*
 * Decodes one UTF-8 code point at a byte offset, checking each rule that makes a sequence invalid
 * and reporting any failure by exception rather than by a replacement character.
 */
#include "common/Utf8Decoding.h"

#include <stdexcept>

namespace VM::GP::DETAIL {
namespace {

[[noreturn]] void throwInvalidSequence() {
    throw std::out_of_range("Invalid UTF-8 sequence encountered while trying to encode UTF-32 character");
}

}  // namespace

CodePoint decodeUtf8At(const std::string& text, std::size_t position) {
    static constexpr char32_t masks[4] = {0x7F, 0x7FF, 0xFFFF, 0x1FFFFF};
    const auto lead = static_cast<unsigned char>(text[position]);
    if ((lead & 0xC0) == 0x80)
        throwInvalidSequence();

    std::size_t length = 0;
    // Counts the leading one bits of the lead byte, capped at four; a lead below 0x80 counts none
    // and is read as one byte.
    for (unsigned char bit = 0x80; (lead & bit) != 0 && length < 4; bit >>= 1)
        ++length;
    if (length == 0)
        length = 1;
    if (text.size() - position < length)
        throwInvalidSequence();

    char32_t value = lead;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[position + i]);
        if ((byte & 0xC0) != 0x80)
            throwInvalidSequence();
        value = (value << 6) | (byte & 0x3F);
    }
    // The mask strips the lead byte's prefix bits. Example: C3 A9 gives (0xC3 << 6) | 0x29 =
    // 0x30E9, and the two-byte mask 0x7FF leaves 0xE9.
    value &= masks[length - 1];
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        throwInvalidSequence();
    if (length > 1 && value <= masks[length - 2])
        throwInvalidSequence();  // overlong
    return {value, length};
}

}  // namespace VM::GP::DETAIL
