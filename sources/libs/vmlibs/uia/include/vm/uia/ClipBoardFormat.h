#pragma once
// What the clipboard and drag and drop carry: one format per class, each able
// to fill a global memory block and to read one back.

#include <cstddef>
#include <cstdint>
#include <string>

namespace VM::UIA {

// Format names; the internal one is made once per process, so another process
// never mistakes our pointers for its own.
extern const char* const kTextFormatName;      // CF_UNICODETEXT
extern const char* const kFileListFormatName;  // CF_HDROP
const std::string& internalFormatName();

// The two standard names map to their standard ids; any other name is
// registered with the system. Zero when registration fails.
std::uint16_t clipboardFormatId(const std::string& name);
// Each computed on first use and kept for the process.
std::uint16_t textClipboardFormatId();
std::uint16_t fileListClipboardFormatId();
std::uint16_t internalClipboardFormatId();

class ClipBoardFormat {
public:
    // A global memory handle (HGLOBAL).
    using Block = void*;

    virtual ~ClipBoardFormat() = default;

    // Replaces the content with what the block holds; false when it holds
    // nothing this format can take.
    virtual bool read(Block block) = 0;
    // A new block the caller owns; false (and no block) when allocation fails.
    virtual bool write(Block& block) const = 0;
    virtual bool isFileList() const { return false; }

    std::uint16_t formatId() const { return m_formatId(); }

protected:
    explicit ClipBoardFormat(std::uint16_t (*formatId)()) : m_formatId(formatId) {}

private:
    std::uint16_t (*m_formatId)();
};

// A format that is one block of bytes.
class RawDataClipBoardFormat : public ClipBoardFormat {
public:
    bool read(Block block) override;
    bool write(Block& block) const override;

    virtual bool decode(const std::uint8_t* bytes, std::size_t count) = 0;
    // Fills exactly byteSize() bytes.
    virtual void encode(std::uint8_t* destination) const = 0;
    virtual std::size_t byteSize() const = 0;

protected:
    using ClipBoardFormat::ClipBoardFormat;
};

}  // namespace VM::UIA
