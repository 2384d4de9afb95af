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
