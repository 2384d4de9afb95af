// The clipboard's decoders of raw blocks, as another program may fill them: the
// first byte picks the decoder (file list, internal format, text), the rest is
// the block, in an allocation of exactly its size so a read past it is reported;
// the formats read and write it through the host back end's blocks.
// Each decoder is held to a plain reading of its rule, and what it decodes
// encodes back to the bytes it came from.

#include "exchange/FileListBlock.h"
#include "vm/uia/InternalClipBoardFormat.h"
#include "vm/uia/TextClipBoardFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VM::UIA;

void check(bool condition) {
    if (!condition)
        std::abort();
}

std::uint32_t word32(const std::uint8_t* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// Each byte one unit, so every name's units can be told from its bytes.
std::wstring latin1(const char* text, std::size_t length) {
    std::wstring wide;
    for (std::size_t i = 0; i < length; ++i)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[i])));
    return wide;
}

// The names read the simple way: units (or bytes) up to each NUL, stopping at
// the first empty name or at a name the block's end cuts off.
std::vector<std::wstring> expectedNames(const std::uint8_t* block, std::size_t offset, std::size_t size, bool wide) {
    std::vector<std::wstring> names;
    std::wstring name;
    const std::size_t step = wide ? 2 : 1;
    for (; offset + step <= size; offset += step) {
        const unsigned unit = wide ? block[offset] | block[offset + 1] << 8 : block[offset];
        if (unit != 0) {
            name.push_back(static_cast<wchar_t>(unit));
        } else if (name.empty()) {
            break;
        } else {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

void fileList(const std::uint8_t* block, std::size_t size) {
    std::vector<std::wstring> paths{L"previous"};
    const bool decoded = DETAIL::decodeFileList(block, size, &latin1, paths);
    const bool usable =
        size >= DETAIL::kDropFilesHeaderSize && word32(block) >= DETAIL::kDropFilesHeaderSize && word32(block) <= size;
    check(decoded == usable);
    if (!decoded) {
        check(paths.empty());
        return;
    }
    const bool wide = word32(block + 16) != 0;
    check(paths == expectedNames(block, word32(block), size, wide));

    // What was read is written as a wide list that reads back the same.
    const std::vector<std::uint8_t> again = DETAIL::encodeFileList(paths);
    std::vector<std::wstring> reread;
    check(DETAIL::decodeFileList(again.data(), again.size(), &latin1, reread));
    check(reread == paths);
}

// A block as the host back end holds one; the vector's storage is exactly the block.
std::vector<std::uint8_t> asBlock(const std::uint8_t* block, std::size_t size) {
    return std::vector<std::uint8_t>(block, block + size);
}

// Writes the format and hands back the block it wrote.
std::vector<std::uint8_t> written(const RawDataClipBoardFormat& format) {
    ClipBoardFormat::Block block = nullptr;
    check(format.write(block));
    std::unique_ptr<std::vector<std::uint8_t>> bytes(static_cast<std::vector<std::uint8_t>*>(block));
    check(bytes->size() == format.byteSize());
    return *bytes;
}

void internal(const std::uint8_t* block, std::size_t size) {
    InternalClipBoardFormat format;
    std::vector<std::uint8_t> bytes = asBlock(block, size);
    const bool decoded = format.read(&bytes);
    check(decoded == (size >= InternalClipBoardFormat::kBlockSize));
    if (!decoded) {
        check(format.payload() == nullptr && format.sourceWindow() == nullptr);
        return;
    }
    const std::vector<std::uint8_t> encoded = written(format);
    check(encoded.size() == InternalClipBoardFormat::kBlockSize);
    check(std::memcmp(encoded.data(), block, encoded.size()) == 0);
}

void text(const std::uint8_t* block, std::size_t size) {
    TextClipBoardFormat format;
    std::vector<std::uint8_t> bytes = asBlock(block, size);
    check(format.read(&bytes));
    std::size_t units = 0;
    while (2 * units + 2 <= size && (block[2 * units] | block[2 * units + 1]) != 0)
        ++units;
    check(format.wideText().size() == units);

    // The units up to the NUL, then the NUL.
    const std::vector<std::uint8_t> encoded = written(format);
    check(encoded.size() == 2 * units + 2);
    check(std::memcmp(encoded.data(), block, 2 * units) == 0);
    check(encoded[2 * units] == 0 && encoded[2 * units + 1] == 0);

    // Any units, unpaired surrogates too, make some UTF-8; it converts back to
    // itself.
    const std::string utf8 = format.text();
    TextClipBoardFormat again;
    again.setText(utf8);
    check(again.text() == utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t blockSize = size - 1;
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[blockSize ? blockSize : 1]);
    if (blockSize)
        std::memcpy(block.get(), data + 1, blockSize);
    switch (data[0] % 3) {
    case 0:
        fileList(block.get(), blockSize);
        break;
    case 1:
        internal(block.get(), blockSize);
        break;
    default:
        text(block.get(), blockSize);
        break;
    }
    return 0;
}
