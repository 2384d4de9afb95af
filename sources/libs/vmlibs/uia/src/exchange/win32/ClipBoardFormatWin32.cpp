/*
 * Binds the clipboard format classes to Win32: ids come from the built-in text and file-list
 * formats or from registering a name, and blocks are HGLOBAL memory. Raw formats encode into fixed
 * memory sized by byteSize and decode from a locked block. The file-list format goes through the
 * CF_HDROP encoder and decoder, with 8-bit names converted from the ANSI code page.
 */
#include "vm/uia/ClipBoardFormat.h"
#include "vm/uia/FileListClipBoardFormat.h"

#include "exchange/FileListBlock.h"
#include "exchange/win32/GlobalBlockWin32.h"

#include <windows.h>

#include <cstring>

namespace VM::UIA {

namespace {

std::wstring ansiToWide(const char* text, std::size_t length) {
    // The first call measures and the second fills; a failed or empty conversion gives an empty
    // string.
    const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide.data(), units);
    return wide;
}

}  // namespace

// The two known names map to standard formats. Any other name is registered, which gives the same
// id for the same name anywhere in the session; registered ids fit in 16 bits.
std::uint16_t clipboardFormatId(const std::string& name) {
    if (name == kTextFormatName)
        return CF_UNICODETEXT;
    if (name == kFileListFormatName)
        return CF_HDROP;
    return static_cast<std::uint16_t>(RegisterClipboardFormatA(name.c_str()));
}

std::uint16_t textClipboardFormatId() {
    // Computed once per process, on first use.
    static const std::uint16_t id = clipboardFormatId(kTextFormatName);
    return id;
}

std::uint16_t fileListClipboardFormatId() {
    static const std::uint16_t id = clipboardFormatId(kFileListFormatName);
    return id;
}

std::uint16_t internalClipboardFormatId() {
    static const std::uint16_t id = clipboardFormatId(internalFormatName());
    return id;
}

bool RawDataClipBoardFormat::read(Block block) {
    // The block stays locked for the lock's scope, so decode runs on locked memory.
    const DETAIL::LockedGlobalBlock locked(static_cast<HGLOBAL>(block));
    if (locked.data() == nullptr)
        return false;
    return decode(locked.data(), locked.size());
}

bool RawDataClipBoardFormat::write(Block& block) const {
    block = nullptr;
    // With GMEM_FIXED the handle is the memory's address, so encode writes through it directly; on
    // failure the block stays null.
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED, byteSize());
    if (memory == nullptr)
        return false;
    encode(static_cast<std::uint8_t*>(memory));
    block = memory;
    return true;
}

FileListClipBoardFormat::FileListClipBoardFormat() : ClipBoardFormat(&fileListClipboardFormatId) {}

bool FileListClipBoardFormat::read(Block block) {
    m_paths.clear();
    const DETAIL::LockedGlobalBlock locked(static_cast<HGLOBAL>(block));
    if (locked.data() == nullptr)
        return false;
    return DETAIL::decodeFileList(locked.data(), locked.size(), &ansiToWide, m_paths);
}

bool FileListClipBoardFormat::write(Block& block) const {
    // A movable, zeroed block holding the encoded bytes; null on failure.
    block = DETAIL::globalBlockOf(encode(m_paths), GMEM_MOVEABLE | GMEM_ZEROINIT);
    return block != nullptr;
}

std::vector<std::uint8_t> FileListClipBoardFormat::encode(const std::vector<std::wstring>& paths) {
    return DETAIL::encodeFileList(paths);
}

}  // namespace VM::UIA
