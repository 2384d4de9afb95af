/*
 * Decodes true-colour TGA images into a picture's 32-bit ARGB pixels. decodeTga reads the 18-byte
 * header and refuses unsupported types, depths and sizes. It skips the ID field and any colour
 * map, then sizes the picture and charges its work before reading raw or run-length data. The
 * packed file values are widened in place to ARGB, the alpha flag is set from what was seen when
 * asked, and bottom-up images are flipped.
 */
#include "vm/uia/Picture.h"

#include "vm/gp/IStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"

#include <cstring>
#include <new>

// Uncompressed (type 2) and run-length (type 10) true-colour TGA. Every size
// and packet is checked against the picture before bytes are written.

namespace VM::UIA {

namespace {

struct TgaHeader {
    std::uint8_t idLength = 0;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t colourMapLength = 0;
    std::uint8_t colourMapEntrySize = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t descriptor = 0;
};

constexpr std::uint8_t kTopDown = 0x20;

bool readHeader(GP::Stream& stream, TgaHeader& h) {
    GP::IStorage* storage = stream.storage();
    const std::int64_t start = storage->tell64();
    h.idLength = stream.readUInt8();
    h.colourMapType = stream.readUInt8();
    h.imageType = stream.readUInt8();
    stream.readUInt16();  // first colour-map index
    h.colourMapLength = stream.readUInt16();
    h.colourMapEntrySize = stream.readUInt8();
    stream.readUInt16();  // x origin
    stream.readUInt16();  // y origin
    h.width = stream.readUInt16();
    h.height = stream.readUInt16();
    h.depth = stream.readUInt8();
    h.descriptor = stream.readUInt8();
    // Counts the bytes the reads consumed, so a header cut short by the end of the stream is
    // refused.
    return storage->tell64() - start == 18;
}

bool readExactly(GP::IStorage& storage, std::uint8_t* destination, std::size_t length) {
    return storage.read(destination, length) == length;
}

// Run-length packets into `out`, which holds exactly `pixels` values of `size` bytes.
bool readRunLength(GP::IStorage& storage, std::uint8_t* out, std::size_t pixels, std::size_t size) {
    std::size_t filled = 0;
    while (filled < pixels) {
        std::uint8_t header = 0;
        if (!readExactly(storage, &header, 1))
            return false;
        // The low seven bits hold the count minus one, so a packet covers 1 to 128 pixels; header
        // 0x83 is a run of four.
        const std::size_t count = (header & 0x7Fu) + 1;
        if (count > pixels - filled)
            return false;  // a packet running past the last pixel is refused
        std::uint8_t* at = out + filled * size;
        // High bit set: one value follows and is repeated; clear: count values follow as they are.
        if (header & 0x80) {
            if (!readExactly(storage, at, size))
                return false;
            for (std::size_t i = 1; i < count; ++i)
                std::memcpy(at + i * size, at, size);
        } else if (!readExactly(storage, at, count * size)) {
            return false;
        }
        filled += count;
    }
    return true;
}

std::uint16_t value16(const std::uint8_t* p, bool swap) {
    // swap takes the first byte as high, otherwise the second; bytes 0x34 0x12 give 0x1234
    // unswapped.
    return swap ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

}  // namespace

// The int argument is unused; with determineAlpha false the alpha flag is left as it was.
bool Picture::decodeTga(GP::Stream& stream, int, bool determineAlpha) {
    GP::IStorage* storage = stream.storage();
    if (!storage)
        return false;
    TgaHeader h;
    if (!readHeader(stream, h) || (h.imageType != 2 && h.imageType != 10))
        return false;
    if (h.depth != 16 && h.depth != 24 && h.depth != 32)
        return false;
    if (!admitDeclaredSize("TGA", h.width, h.height))
        return false;
    std::int64_t skip = h.idLength;
    if (h.colourMapType == 1)
        skip += std::int64_t{h.colourMapLength} * ((h.colourMapEntrySize + 7) / 8);
    storage->seek64(skip, GP::IStorage::FromPosition);

    try {
        if (!resize(h.width, h.height, true))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Every pixel's work before the first, at the cost of the packets' worst.
    const std::uint64_t pixelWork = h.imageType == 2 ? InputBudget::kTgaPixelWork : InputBudget::kTgaRunLengthPixelWork;
    // Charged before any pixel data is read, so a budget refusal stops the decode first.
    if (!chargeWork("TGA", std::uint64_t{h.width} * h.height * pixelWork))
        return false;
    if (determineAlpha)
        setHasAlpha(false);

    const std::size_t pixels = std::size_t{h.width} * h.height;
    const std::size_t size = h.depth / 8u;
    // The packed values land at the start of the 32-bit buffer, which at 4 bytes per pixel holds
    // any of the three depths.
    auto* bytes = reinterpret_cast<std::uint8_t*>(m_pixels);
    const bool read =
        h.imageType == 2 ? readExactly(*storage, bytes, pixels * size) : readRunLength(*storage, bytes, pixels, size);
    if (!read)
        return false;

    const bool swap = stream.byteOrder() != GP::Stream::NativeByteOrder;
    bool transparent = false;
    // In place, from the end, so narrower source values are read before they are overwritten.
    for (std::size_t i = pixels; i-- > 0;) {
        const std::uint8_t* p = bytes + i * size;
        std::uint32_t out;
        if (size == 2) {
            const std::uint32_t v = value16(p, swap);
            // Five bits per channel move to the top of each byte, so 0x7FFF becomes 0xFFF8F8F8; a
            // zero value is the only one made fully transparent.
            out = v == 0 ? 0u : 0xFF000000u | ((v >> 10) & 31) << 19 | ((v >> 5) & 31) << 11 | (v & 31) << 3;
            transparent |= v == 0;
        } else if (size == 3) {
            // File order is blue, green, red; alpha is set opaque.
            out = 0xFF000000u | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
        } else {
            std::memcpy(&out, p, 4);
            if (swap)
                out = (out >> 24) | ((out >> 8) & 0xFF00u) | ((out << 8) & 0xFF0000u) | (out << 24);
            transparent |= (out >> 24) < 255;
        }
        m_pixels[i] = out;
    }
    if (determineAlpha && transparent)
        setHasAlpha(true);
    // Without the top-down bit the rows are stored bottom-up.
    if (!(h.descriptor & kTopDown))
        flipVertical();
    return true;
}

}  // namespace VM::UIA
