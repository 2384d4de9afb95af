/*
 * Holds text as UTF-16 code units for the clipboard text format, converting from and to UTF-8 in
 * setText and text. decode takes units up to the first zero or the block's end, encode writes them
 * back with a zero unit after them, and byteSize counts that terminator.
 */
#include "vm/uia/TextClipBoardFormat.h"

#include "vm/gp/Text.h"

#include <algorithm>
#include <cstring>

namespace VM::UIA {

TextClipBoardFormat::TextClipBoardFormat() : RawDataClipBoardFormat(&textClipboardFormatId) {}

void TextClipBoardFormat::setText(const std::string& text) { m_text = GP::utf8ToUtf16(text); }

std::string TextClipBoardFormat::text() const { return GP::utf16ToUtf8(m_text); }

// Always true. A block "hi" plus a zero unit (6 bytes) gives 2 units; with no zero every whole
// unit is taken, and an odd last byte is ignored.
bool TextClipBoardFormat::decode(const std::uint8_t* bytes, std::size_t count) {
    m_text.clear();
    for (std::size_t offset = 0; offset + 2 <= count; offset += 2) {
        std::uint16_t unit;
        std::memcpy(&unit, bytes + offset, sizeof(unit));
        if (unit == 0)
            break;
        m_text.push_back(static_cast<wchar_t>(unit));
    }
    return true;
}

void TextClipBoardFormat::encode(std::uint8_t* destination) const {
    // Zeroing first also writes the terminator; the destination must hold byteSize() bytes.
    std::memset(destination, 0, byteSize());
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const std::uint16_t unit = static_cast<std::uint16_t>(m_text[i]);
        std::memcpy(destination + 2 * i, &unit, sizeof(unit));
    }
}

// "hi" needs 2 * 2 + 2 = 6 bytes.
std::size_t TextClipBoardFormat::byteSize() const { return 2 * m_text.size() + 2; }

}  // namespace VM::UIA
