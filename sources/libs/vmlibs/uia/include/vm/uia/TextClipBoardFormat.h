#pragma once
// UTF-16 text with its terminator (CF_UNICODETEXT).

#include "vm/uia/ClipBoardFormat.h"

#include <string>

namespace VM::UIA {

class TextClipBoardFormat : public RawDataClipBoardFormat {
public:
    TextClipBoardFormat();

    // UTF-8 in and out; ill-formed sequences are dropped.
    void setText(const std::string& text);
    std::string text() const;

    void setWideText(const std::wstring& text) { m_text = text; }
    const std::wstring& wideText() const { return m_text; }

    // Up to the first NUL or the end of the block, whichever comes first.
    bool decode(const std::uint8_t* bytes, std::size_t count) override;
    void encode(std::uint8_t* destination) const override;
    std::size_t byteSize() const override;

private:
    std::wstring m_text;
};

}  // namespace VM::UIA
