#pragma once
// Small picture files whose decoding is a great deal of work for their size,
// each kind of work at its worst: scans of a progressive JPEG written bit by
// bit, PNGs of noise, run-length TGAs of one pixel a packet. The decode-work
// benchmark measures the decoders' weights on them, and the budget tests run
// them against the work budget.

#include "HostilePictures.h"
#include "Noise.h"

#include <zlib.h>

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace CostlyPictures {

using Bytes = std::vector<std::uint8_t>;

// Entropy-coded bits, most significant first; a 0xFF byte is followed by a
// stuffed zero, and the last byte is padded with ones.
class BitWriter {
public:
    void put(std::uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = static_cast<std::uint8_t>(m_byte << 1 | ((bits >> i) & 1));
            if (++m_bits == 8)
                flush();
        }
    }
    Bytes finish() {
        while (m_bits != 0)
            put(1, 1);
        return std::move(m_out);
    }

private:
    void flush() {
        m_out.push_back(m_byte);
        if (m_byte == 0xFF)
            m_out.push_back(0);
        m_byte = 0;
        m_bits = 0;
    }

    Bytes m_out;
    std::uint8_t m_byte = 0;
    int m_bits = 0;
};

// The scans of a grey progressive JPEG, each over every block.
enum class Scan {
    DcFirst,                  // a zero difference a block: one bit each
    AcFirstEndOfBands,        // runs of end-of-band, a few bits for thousands of blocks
    AcFirstEveryCoefficient,  // all 63 coefficients of every block set (two bits each)
    AcRefineEndOfBands,       // runs of end-of-band: the decoder still walks the 63 positions of each block,
                              // reading a correction bit for each coefficient already set
};

inline void appendMarker(Bytes& out, std::uint8_t code, const Bytes& payload) {
    out.insert(out.end(), {0xFF, code, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                           static_cast<std::uint8_t>(payload.size() + 2)});
    out.insert(out.end(), payload.begin(), payload.end());
}

// One code of one bit (run 0, size 1) and fifteen of five bits, the end-of-band
// runs EOB0 to EOB14 (a run of 2^r blocks plus r bits).
constexpr std::uint8_t kEndOfBandCode = 0x10;  // 10000, EOB0; EOBr is 10000 + r

// Codes the end-of-band runs that cover `blocks` blocks; `perBlock` is called
// for each block after its run's code.
template <class tPerBlock>
void putEndOfBandRuns(BitWriter& bits, std::uint64_t blocks, tPerBlock perBlock) {
    while (blocks > 0) {
        int r = 14;
        std::uint64_t run = blocks < 32767 ? blocks : 32767;
        if (run < 16384) {
            r = 0;
            while ((std::uint64_t{2} << r) <= run)
                ++r;
        }
        bits.put(kEndOfBandCode + static_cast<std::uint32_t>(r), 5);
        bits.put(static_cast<std::uint32_t>(run - (std::uint64_t{1} << r)), r);
        for (std::uint64_t i = 0; i < run; ++i)
            perBlock();
        blocks -= run;
    }
}

// A grey progressive JPEG of the size with the given scans, every one over all
// blocks. The scans need not make a proper progression (libjpeg only warns): a
// refinement may follow any scan, as often as wished.
inline Bytes greyProgressiveJpeg(std::uint16_t width, std::uint16_t height, const std::vector<Scan>& scans) {
    const std::uint64_t blocks = std::uint64_t{(width + 7u) / 8u} * ((height + 7u) / 8u);
    Bytes out = {0xFF, 0xD8};
    Bytes table = {0x00};
    table.insert(table.end(), 64, 1);
    appendMarker(out, 0xDB, table);
    appendMarker(out, 0xC2,
                 {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                  static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
    Bytes dc = {0x00, 1};
    dc.insert(dc.end(), 15, 0);
    dc.push_back(0);
    appendMarker(out, 0xC4, dc);
    Bytes ac = {0x10, 1, 0, 0, 0, 15};
    ac.insert(ac.end(), 11, 0);
    ac.push_back(0x01);
    for (std::uint8_t r = 0; r <= 14; ++r)
        ac.push_back(static_cast<std::uint8_t>(r << 4));
    appendMarker(out, 0xC4, ac);

    bool everySet = false;
    for (Scan scan : scans) {
        BitWriter bits;
        std::uint8_t first = 1, last = 63, approximation = 0x00;
        switch (scan) {
        case Scan::DcFirst:
            first = last = 0;
            for (std::uint64_t i = 0; i < blocks; ++i)
                bits.put(0, 1);
            break;
        case Scan::AcFirstEndOfBands:
            putEndOfBandRuns(bits, blocks, [] {});
            break;
        case Scan::AcFirstEveryCoefficient:
            approximation = 0x01;
            for (std::uint64_t i = 0; i < blocks * 63; ++i)
                bits.put(0b01, 2);  // run 0, size 1; then the sign bit, positive
            everySet = true;
            break;
        case Scan::AcRefineEndOfBands:
            approximation = 0x10;
            putEndOfBandRuns(bits, blocks, [&bits, everySet] {
                if (everySet)
                    for (int k = 0; k < 63; ++k)
                        bits.put(0, 1);
            });
            break;
        }
        appendMarker(out, 0xDA, {1, 1, 0x00, first, last, approximation});
        const Bytes data = bits.finish();
        out.insert(out.end(), data.begin(), data.end());
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

using TestNoise::Noise;

// A PNG of noise: 16-bit RGBA, every row Paeth-filtered, its bytes few enough
// values that zlib codes each as a literal of its own (the slowest to inflate).
// Interlaced, the seven passes each hold their own rows. Without noise, every
// byte is zero: a file of a thousandth of the rows' bytes.
inline Bytes noisePng(std::uint32_t width, std::uint32_t height, bool interlaced, bool noisy = true) {
    using namespace HostilePictures;
    Noise noise;
    Bytes raw;
    const auto rows = [&](std::uint32_t columns, std::uint32_t count) {
        if (columns == 0)
            return;
        for (std::uint32_t y = 0; y < count; ++y) {
            raw.push_back(4);
            for (std::uint64_t i = 0; i < std::uint64_t{columns} * 8; ++i)
                raw.push_back(noisy ? noise.next() & 0x0F : 0);
        }
    };
    if (!interlaced) {
        rows(width, height);
    } else {
        const std::uint32_t x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
        const std::uint32_t y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        for (int pass = 0; pass < 7; ++pass) {
            const std::uint32_t columns = width > x0[pass] ? (width - x0[pass] + dx[pass] - 1) / dx[pass] : 0;
            rows(columns, height > y0[pass] ? (height - y0[pass] + dy[pass] - 1) / dy[pass] : 0);
        }
    }
    Bytes png = pngSignature();
    Bytes header = pngHeader(width, height, 16, 6);
    header.back() = interlaced ? 1 : 0;
    appendPngChunk(png, "IHDR", header);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), noisy ? 1 : 9);
    packed.resize(size);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", {});
    return png;
}

// Deflate's bits, least significant first; Huffman codes go most significant first.
class DeflateBits {
public:
    void put(std::uint32_t bits, int count) {
        for (int i = 0; i < count; ++i) {
            m_byte = static_cast<std::uint8_t>(m_byte | ((bits >> i) & 1) << m_bits);
            if (++m_bits == 8)
                flush();
        }
    }
    void putCode(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i)
            put(code >> i, 1);
    }
    bool aligned() const { return m_bits == 0; }
    Bytes& bytes() { return m_out; }

private:
    void flush() {
        m_out.push_back(m_byte);
        m_byte = 0;
        m_bits = 0;
    }

    Bytes m_out;
    std::uint8_t m_byte = 0;
    int m_bits = 0;
};

// Deflate blocks that inflate to nothing: inflate reads each header, and of a
// dynamic block builds its code tables, for no output at all.
enum class EmptyBlock {
    DynamicFullCodes,  // 286 literal/length codes (8 and 9 bits) and 30 distance codes: full tables
    DynamicOneCode,    // the end of the block alone, one code of one bit: the fewest bytes
    Fixed,             // the fixed codes: ten bits
    Stored,            // no bytes: a header, then the length and its complement at the next byte
};

// Canonical codes of the lengths, as deflate assigns them.
inline std::vector<std::uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    std::vector<std::uint32_t> codes(lengths.size());
    std::uint32_t code = 0;
    for (int length = 1; length <= 15; ++length, code <<= 1)
        for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
            if (lengths[symbol] == length)
                codes[symbol] = code++;
    return codes;
}

inline void putEmptyBlock(DeflateBits& bits, EmptyBlock kind) {
    constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    switch (kind) {
    case EmptyBlock::Stored:
        bits.put(0, 3);
        while (!bits.aligned())
            bits.put(0, 1);
        bits.put(0x0000, 16);
        bits.put(0xFFFF, 16);
        return;
    case EmptyBlock::Fixed:
        bits.put(0b010, 3);  // not last, fixed codes
        bits.put(0, 7);      // the end of the block: code 0000000
        return;
    case EmptyBlock::DynamicOneCode: {
        // Code lengths coded as 18 (1 bit), 0 and 1 (2 bits each).
        std::vector<int> lengths(19, 0);
        lengths[18] = 1, lengths[0] = 2, lengths[1] = 2;
        const auto codes = canonicalCodes(lengths);
        bits.put(0b100, 3);  // not last, dynamic codes
        bits.put(0, 5);      // 257 literal/length codes
        bits.put(0, 5);      // 1 distance code
        bits.put(18 - 4, 4);
        for (int i = 0; i < 18; ++i)
            bits.put(static_cast<std::uint32_t>(lengths[kOrder[i]]), 3);
        bits.putCode(codes[18], 1), bits.put(138 - 11, 7);  // 138 zeros
        bits.putCode(codes[18], 1), bits.put(118 - 11, 7);  // 118 more: up to the end of the block
        bits.putCode(codes[1], 2);                          // the end of the block, 1 bit
        bits.putCode(codes[0], 2);                          // no distance code
        bits.putCode(0, 1);                                 // the end of the block
        return;
    }
    case EmptyBlock::DynamicFullCodes: {
        // Code lengths coded as 16 (repeat the last 3 to 6 times: 1 bit), 8 (2 bits), 9 (3), 4 and 5 (4).
        std::vector<int> lengths(19, 0);
        lengths[16] = 1, lengths[8] = 2, lengths[9] = 3, lengths[4] = 4, lengths[5] = 4;
        const auto codes = canonicalCodes(lengths);
        bits.put(0b100, 3);
        bits.put(286 - 257, 5);
        bits.put(30 - 1, 5);
        bits.put(12 - 4, 4);  // up to length 4's place in the order
        for (int i = 0; i < 12; ++i)
            bits.put(static_cast<std::uint32_t>(lengths[kOrder[i]]), 3);
        const auto run = [&](int length, int count) {
            bits.putCode(codes[length], lengths[length]);
            for (int rest = count - 1; rest > 0;) {
                if (rest < 3) {
                    bits.putCode(codes[length], lengths[length]);
                    --rest;
                    continue;
                }
                int repeat = rest < 6 ? rest : 6;
                if (rest - repeat == 1 || rest - repeat == 2)
                    repeat = rest - 3;
                bits.putCode(codes[16], 1);
                bits.put(static_cast<std::uint32_t>(repeat - 3), 2);
                rest -= repeat;
            }
        };
        // Literal/length codes: 226 of 8 bits and 60 of 9; distance codes: 2 of 4 bits and 28 of 5.
        run(8, 226), run(9, 60), run(4, 2), run(5, 28);
        std::vector<int> literal(286, 8);
        std::fill(literal.begin() + 226, literal.end(), 9);
        bits.putCode(canonicalCodes(literal)[256], 9);
        return;
    }
    }
}

// The zlib stream of `data` that opens with `count` empty blocks of the kind.
inline Bytes zlibAfterEmptyBlocks(const Bytes& data, EmptyBlock kind, std::size_t count) {
    DeflateBits bits;
    bits.put(0x78, 8), bits.put(0x01, 8);
    for (std::size_t i = 0; i < count; ++i)
        putEmptyBlock(bits, kind);
    putEmptyBlock(bits, EmptyBlock::Stored);  // up to the next byte
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Bytes packed(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    Bytes out = std::move(bits.bytes());
    out.insert(out.end(), packed.begin(), packed.end());
    HostilePictures::appendBigEndian32(
        out, static_cast<std::uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size()))));
    return out;
}

// A grey 8-bit PNG of the size, its rows zero, whose one image data chunk opens
// with `count` empty deflate blocks of the kind.
inline Bytes pngOfEmptyBlocks(EmptyBlock kind, std::size_t count, std::uint32_t width = 16, std::uint32_t height = 16) {
    using namespace HostilePictures;
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(width, height, 8, 0));
    appendPngChunk(png, "IDAT", zlibAfterEmptyBlocks(Bytes(std::size_t{height} * (width + 1), 0), kind, count));
    appendPngChunk(png, "IEND", {});
    return png;
}

// A run-length 32-bit TGA, top-down, whose every packet is one raw pixel.
inline Bytes tgaOfSinglePixelPackets(std::uint16_t width, std::uint16_t height) {
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    tga.insert(tga.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 32, 0x28});
    Noise noise;
    for (std::uint64_t i = 0; i < std::uint64_t{width} * height; ++i)
        tga.insert(tga.end(), {0, noise.next(), noise.next(), noise.next(), 0xFF});
    return tga;
}

}  // namespace CostlyPictures
