/*
 * Writes and reads the CF_HDROP file-list block laid out in its header. encodeFileList always
 * writes wide names, each ending in a zero unit, and one more zero ends the list. decodeFileList
 * checks the header and then reads either wide or 8-bit names, converting the 8-bit ones with the
 * caller's function. Every field and unit is moved with memcpy, so the block needs no alignment.
 */
#include "exchange/FileListBlock.h"

#include <cstring>

namespace VM::UIA::DETAIL {

namespace {

// Byte offsets inside the 20-byte header; the point and non-client fields between them stay zero
// when encoding.
constexpr std::size_t kNamesOffsetField = 0;
constexpr std::size_t kWideField = 16;

std::uint32_t readUint32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

void writeUint32(std::uint8_t* bytes, std::uint32_t value) { std::memcpy(bytes, &value, sizeof(value)); }

// Names of 16-bit units from offset to the end of the block.
void readWideNames(const std::uint8_t* block, std::size_t offset, std::size_t size, std::vector<std::wstring>& paths) {
    std::wstring name;
    for (; offset + 2 <= size; offset += 2) {
        std::uint16_t unit;
        std::memcpy(&unit, block + offset, sizeof(unit));
        if (unit != 0) {
            name.push_back(static_cast<wchar_t>(unit));
            continue;
        }
        if (name.empty())
            return;
        paths.push_back(std::move(name));
        name.clear();
    }
}

void readAnsiNames(const std::uint8_t* block, std::size_t offset, std::size_t size, AnsiToWide ansiToWide,
                   std::vector<std::wstring>& paths) {
    const char* text = reinterpret_cast<const char*>(block);
    while (offset < size) {
        // The search is bounded by the block, so a name with no null before the end is dropped.
        const void* end = std::memchr(text + offset, 0, size - offset);
        if (end == nullptr)
            return;
        const std::size_t length = static_cast<const char*>(end) - (text + offset);
        // An empty name is the end of the list.
        if (length == 0)
            return;
        paths.push_back(ansiToWide(text + offset, length));
        offset += length + 1;
    }
}

}  // namespace

std::vector<std::uint8_t> encodeFileList(const std::vector<std::wstring>& paths) {
    // Header, each name with its null, and the closing null: one path "a.txt" gives 20 + 12 + 2 =
    // 34 bytes.
    std::size_t size = kDropFilesHeaderSize + 2;
    for (const std::wstring& path : paths)
        size += 2 * path.size() + 2;
    // The zero fill already supplies every terminator, so the loop only steps over them.
    std::vector<std::uint8_t> block(size, 0);
    writeUint32(block.data() + kNamesOffsetField, kDropFilesHeaderSize);
    writeUint32(block.data() + kWideField, 1);
    std::size_t offset = kDropFilesHeaderSize;
    for (const std::wstring& path : paths) {
        for (wchar_t c : path) {
            const std::uint16_t unit = static_cast<std::uint16_t>(c);
            std::memcpy(block.data() + offset, &unit, sizeof(unit));
            offset += 2;
        }
        offset += 2;
    }
    return block;
}

bool decodeFileList(const std::uint8_t* block, std::size_t size, AnsiToWide ansiToWide,
                    std::vector<std::wstring>& paths) {
    paths.clear();
    if (block == nullptr || size < kDropFilesHeaderSize)
        return false;
    const std::size_t offset = readUint32(block + kNamesOffsetField);
    // An offset equal to the size is accepted and yields an empty list with true.
    if (offset < kDropFilesHeaderSize || offset > size)
        return false;
    // Any nonzero value counts as wide.
    if (readUint32(block + kWideField) != 0)
        readWideNames(block, offset, size, paths);
    else
        readAnsiNames(block, offset, size, ansiToWide, paths);
    return true;
}

}  // namespace VM::UIA::DETAIL
