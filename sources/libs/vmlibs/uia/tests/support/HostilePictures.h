#pragma once
// Small picture files that declare far more than they hold, as a stray skin
// folder may carry them, and the PNG chunk writer they are made with.

#include "vm/uia/InputBudget.h"

#include <zlib.h>

#include <cstddef>
#include <cstring>
#include <cstdint>
#include <vector>

namespace HostilePictures {

using Bytes = std::vector<std::uint8_t>;

inline void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// One chunk: length, type, data, CRC of type and data. A declared length other
// than the data's size makes a chunk that claims more than it holds.
inline void appendPngChunk(Bytes& out, const char* type, const Bytes& data, std::uint32_t declaredLength) {
    appendBigEndian32(out, declaredLength);
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    appendBigEndian32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

inline void appendPngChunk(Bytes& out, const char* type, const Bytes& data) {
    appendPngChunk(out, type, data, static_cast<std::uint32_t>(data.size()));
}

inline Bytes pngSignature() { return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}; }

// The work charged for walking a PNG's chunks, each by its bytes (the image
// data's at inflate's weight): all of them, or only as far as the header of the
// first image data chunk, which the decoder reads before it can refuse the picture.
inline std::uint64_t pngChunkWalkWork(const Bytes& png, bool toTheImageData = false) {
    namespace InputBudget = VM::UIA::InputBudget;
    std::uint64_t units = 0;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint64_t length = std::uint64_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        const bool imageData = std::memcmp(&png[at + 4], "IDAT", 4) == 0;
        units += InputBudget::kPngChunkWork +
                 length * (imageData ? InputBudget::kPngImageDataByteWork : InputBudget::kPngChunkByteWork);
        if (toTheImageData && std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            break;
        at += 12 + length;
    }
    return units;
}

inline Bytes pngHeader(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType) {
    Bytes header;
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    return header;
}

// A 1 x 1 RGBA PNG with `count` chunks of `type` before its image data, each of
// `bytes` bytes of data (empty: 12 bytes a chunk), their CRCs wrong when asked.
inline Bytes pngWithChunks(std::size_t count, const char* type, bool wrongCrc, std::size_t bytes = 0) {
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(1, 1, 8, 6));
    Bytes chunk;
    appendPngChunk(chunk, type, Bytes(bytes, 'x'));
    if (wrongCrc)
        chunk.back() ^= 1;
    png.reserve(png.size() + count * chunk.size() + 64);
    for (std::size_t i = 0; i < count; ++i)
        png.insert(png.end(), chunk.begin(), chunk.end());
    const Bytes row = {0, 10, 20, 30, 255};
    uLongf size = compressBound(static_cast<uLong>(row.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, row.data(), static_cast<uLong>(row.size()), 9);
    packed.resize(size);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", {});
    return png;
}

// An RGBA PNG of the given size whose image data is a few zero bytes.
inline Bytes pngOfSize(std::uint32_t width, std::uint32_t height) {
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(width, height, 8, 6));
    appendPngChunk(png, "IDAT", Bytes(16, 0));
    appendPngChunk(png, "IEND", {});
    return png;
}

// A 32 by 32 palette PNG with an sPLT chunk whose length field claims 0x5F000000
// bytes; the file ends a few bytes into that chunk.
inline Bytes pngWithHugeSuggestedPalette() {
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(32, 32, 8, 3));
    appendPngChunk(png, "PLTE", Bytes{0, 0, 0, 255, 255, 255});
    appendBigEndian32(png, 0x5F000000u);
    png.insert(png.end(), {'s', 'P', 'L', 'T', 'p', 0, 8, 0, 0, 0, 0, 0});
    return png;
}

// A baseline greyscale JPEG of the given size whose data ends right after the
// scan header: libjpeg pads the missing scan with zeros and warns.
inline Bytes jpegWithoutScanData(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = {0xFF, 0xD8};
    // Quantisation table 0, all ones.
    jpeg.insert(jpeg.end(), {0xFF, 0xDB, 0x00, 0x43, 0x00});
    jpeg.insert(jpeg.end(), 64, 1);
    // Start of frame: 8 bits, height, width, one component with table 0.
    jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, static_cast<std::uint8_t>(height >> 8),
                             static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                             static_cast<std::uint8_t>(width), 0x01, 0x01, 0x11, 0x00});
    // DC and AC Huffman tables 0: one code of one bit, for symbol 0.
    for (std::uint8_t tableClass : {0x00, 0x10}) {
        jpeg.insert(jpeg.end(), {0xFF, 0xC4, 0x00, 0x14, tableClass, 1});
        jpeg.insert(jpeg.end(), 15, 0);
        jpeg.push_back(0);
    }
    // Start of scan, then at once the end of the image.
    jpeg.insert(jpeg.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// zlib's stream of the given bytes.
inline Bytes deflated(const Bytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

// A 1 by 1 opaque RGBA PNG carrying `count` zTXt chunks, each of which
// inflates to `textBytes` bytes of spaces: about 1/1000 of that on disk.
inline Bytes pngWithCompressedTexts(int count, std::size_t textBytes) {
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(1, 1, 8, 6));
    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    const Bytes packed = deflated(Bytes(textBytes, ' '));
    text.insert(text.end(), packed.begin(), packed.end());
    for (int i = 0; i < count; ++i)
        appendPngChunk(png, "zTXt", text);
    appendPngChunk(png, "IDAT", deflated({0, 10, 20, 30, 255}));
    appendPngChunk(png, "IEND", {});
    return png;
}

// Where the marker segments and scans of a JPEG lie.
struct JpegLayout {
    std::size_t frameHeader = 0;          // the SOFn marker
    std::vector<std::size_t> scanStarts;  // each SOS marker, or the DHT right before it
    std::size_t end = 0;                  // the EOI marker
};

inline JpegLayout jpegLayout(const Bytes& jpeg) {
    JpegLayout layout;
    std::size_t at = 2, previous = 0;
    while (at + 2 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xD9 || at + 4 > jpeg.size()) {
            layout.end = at;
            break;
        }
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        // Every SOFn; 0xC4, 0xC8 and 0xCC are tables and a reserved code.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            layout.frameHeader = at;
        std::size_t next = at + 2 + length;
        if (marker == 0xDA) {
            layout.scanStarts.push_back(previous != 0 && jpeg[previous + 1] == 0xC4 ? previous : at);
            // Entropy-coded data runs to the next marker that is neither a stuffed byte nor a restart.
            while (next + 1 < jpeg.size() &&
                   !(jpeg[next] == 0xFF && jpeg[next + 1] != 0 && (jpeg[next + 1] < 0xD0 || jpeg[next + 1] > 0xD7)))
                ++next;
        }
        previous = at;
        at = next;
    }
    return layout;
}

// The JPEG with the width and height of its frame header replaced: a few
// hundred bytes that declare any size, the missing data read as zeros.
inline Bytes jpegDeclaring(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    const std::size_t sof = jpegLayout(jpeg).frameHeader;
    jpeg[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[sof + 6] = static_cast<std::uint8_t>(height);
    jpeg[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[sof + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

// A progressive JPEG with its last scan (and the tables before it) repeated
// until it holds `scans` scans: each repeat is a few bytes of file and a pass
// over the whole picture for the decoder.
inline Bytes jpegWithScans(const Bytes& progressive, std::size_t scans) {
    const JpegLayout layout = jpegLayout(progressive);
    Bytes out(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(layout.end));
    const Bytes last(progressive.begin() + static_cast<std::ptrdiff_t>(layout.scanStarts.back()),
                     progressive.begin() + static_cast<std::ptrdiff_t>(layout.end));
    for (std::size_t n = layout.scanStarts.size(); n < scans; ++n)
        out.insert(out.end(), last.begin(), last.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// An uncompressed 32-bit TGA header of the given size, with no pixels after it.
inline Bytes tgaWithoutPixels(std::uint16_t width, std::uint16_t height) {
    return {0,
            0,
            2,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            0,
            static_cast<std::uint8_t>(width),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(height),
            static_cast<std::uint8_t>(height >> 8),
            32,
            0x20};
}

}  // namespace HostilePictures
