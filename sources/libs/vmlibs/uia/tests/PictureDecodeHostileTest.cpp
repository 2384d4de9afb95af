// Small picture files that make a decoder work or hold far more than their
// size: each is refused, or decoded, within a bound on the process's memory and
// in a fraction of the time the window has to show.

#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/Picture.h"

#include "CostlyPictures.h"
#include "DecodeTestSupport.h"
#include "HostilePictures.h"
#include "JpegWriter.h"
#include "PeakMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using DecodeTest::Bytes;
using DecodeTest::LogLines;
using DecodeTest::MemoryStream;
using VM::UIA::Picture;
namespace InputBudget = VM::UIA::InputBudget;

// What one decode may add to the process: the picture at its limit and the
// decoder's buffers (at most twice that), with room for the test's own input.
constexpr std::uint64_t kDecodeMemory = 3 * InputBudget::kDecodedPictureBytes + (16u << 20);

Bytes flatProgressiveJpeg(int width, int height) {
    JpegWriter::Options options;
    options.quality = 75;
    options.progressive = true;
    options.width = width;
    options.height = height;
    return JpegWriter::makeJpeg(JCS_GRAYSCALE, {128}, {}, options);
}

struct Case {
    const char* name;
    Bytes bytes;
    bool decodes;
    const char* logged;  // the start of a line the refusal writes; null when it decodes
};

std::vector<Case> cases() {
    using namespace HostilePictures;
    const Bytes small = flatProgressiveJpeg(256, 256);
    return {
        // Whole-picture coefficients of a progressive file are allocated before its data is read.
        {"progressive JPEG declaring 16384 x 4096",
         jpegDeclaring(JpegWriter::makeJpeg(JCS_YCbCr, {200, 40, 90}, {}, {75, true}), 16384, 4096), false,
         "UIA.Picture.load: JPEG: 16384 x 4096 pixels is above the limit"},
        // Within the picture limit, but its coefficients (2 bytes a sample, 4 inks) are above libjpeg's.
        {"progressive CMYK JPEG declaring 4096 x 2048",
         jpegDeclaring(JpegWriter::makeJpeg(JCS_CMYK, {10, 20, 30, 40}, {}, {75, true}), 4096, 2048), false,
         "UIA.Picture.load: JPEG: Backing store not supported"},
        {"progressive JPEG of 20,000 scans", jpegWithScans(flatProgressiveJpeg(1024, 1024), 20000), false,
         "UIA.Picture.load: JPEG: more than 500 scans"},
        {"progressive JPEG of 501 scans", jpegWithScans(small, InputBudget::kJpegMaxScans + 1), false,
         "UIA.Picture.load: JPEG: more than 500 scans"},
        {"progressive JPEG of 500 scans", jpegWithScans(small, InputBudget::kJpegMaxScans), true, nullptr},
        // Each chunk would inflate to 7 MB inside png_read_info, before the size is known.
        {"PNG of 127 zTXt chunks of 7 MB each", pngWithCompressedTexts(127, 7u << 20), true, nullptr},
    };
}

// The measure itself: a block of 64 MB, written and held for a few
// milliseconds, shows in full.
TEST(HostilePictures, PeakMemorySeesABlockInUse) {
    constexpr std::size_t kBlock = 64u << 20;
    PeakMemory::Scope memory;
    {
        std::vector<std::uint8_t> block(kBlock, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(1, block[kBlock / 2]);
    }
    EXPECT_GE(memory.added(), kBlock / 8 * 7);
}

TEST(HostilePictures, RefusedOrDecodedWithinMemoryAndTime) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        LogLines log;
        MemoryStream in(c.bytes);
        Picture picture;
        const auto start = std::chrono::steady_clock::now();
        PeakMemory::Scope memory;
        const bool decoded = picture.load(in.stream, 0, true);
        const std::uint64_t added = memory.added();
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-45s %7zu bytes: %s in %.3f s, peak memory +%llu KB\n", c.name, c.bytes.size(),
                    decoded ? "decoded" : "refused", seconds, static_cast<unsigned long long>(added >> 10));
        EXPECT_EQ(c.decodes, decoded);
        EXPECT_LT(added, kDecodeMemory);
        EXPECT_LT(seconds, InputBudget::kWindowSeconds);
        const auto& lines = log.lines();
        if (c.logged)
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&c](const std::string& line) {
                return line.rfind(c.logged, 0) == 0;
            })) << testing::PrintToString(lines);
    }
}

// The rows of the 1 x 1 RGBA picture of pngWithChunks: a filter byte and 4 bytes.
constexpr std::uint64_t kOnePixelPngWork =
    5 * InputBudget::kPngByteWork + InputBudget::kPngPixelWork + InputBudget::kPngRowWork;

// The rows of pngOfEmptyBlocks' 16 x 16 grey picture: a filter byte and 16 bytes each.
constexpr std::uint64_t kEmptyBlocksPngRowsWork =
    16 * 17 * InputBudget::kPngByteWork + 16 * 16 * InputBudget::kPngPixelWork + 16 * InputBudget::kPngRowWork;

// The walk of a PNG's header chunk of 13 bytes.
constexpr std::uint64_t kHeaderChunk = InputBudget::kPngChunkWork + 13 * InputBudget::kPngChunkByteWork;

// The data bytes of a PNG of one image data chunk beside its header and end chunks.
std::uint64_t imageDataBytes(const Bytes& png) { return png.size() - 8 - (12 + 13) - 12 - 12; }

// Pictures within every limit of one picture whose decoding is much work, and
// what each charges: counted from the file alone, the same on any machine.
struct WorkCase {
    const char* name;
    const char* format;
    Bytes bytes;
    std::uint64_t units;
};

std::vector<WorkCase> workCases() {
    using namespace CostlyPictures;
    constexpr std::uint64_t kRefinements = 200, kSide = 2048, kBlocks = (kSide / 8) * (kSide / 8);
    std::vector<Scan> scans = {Scan::DcFirst};
    scans.insert(scans.end(), kRefinements, Scan::AcRefineEndOfBands);
    const Bytes jpeg = greyProgressiveJpeg(kSide, kSide, scans);
    const Bytes png = noisePng(kSide, kSide, true, false);
    const Bytes chunks = HostilePictures::pngWithChunks(250'000, "tEXt", true);
    const Bytes emptyBlocks = pngOfEmptyBlocks(EmptyBlock::DynamicFullCodes, 100'000);
    // Each pass of the interlaced PNG: its rows, each a filter byte and 8 bytes a pixel.
    std::uint64_t pngBytes = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::uint64_t x0[] = {0, 4, 0, 2, 0, 1, 0}, dx[] = {8, 8, 4, 4, 2, 2, 1};
        const std::uint64_t y0[] = {0, 0, 4, 0, 2, 0, 1}, dy[] = {8, 8, 8, 4, 4, 2, 2};
        pngBytes +=
            (kSide - y0[pass] + dy[pass] - 1) / dy[pass] * (1 + (kSide - x0[pass] + dx[pass] - 1) / dx[pass] * 8);
    }
    return {
        {"progressive JPEG of 200 refinement scans walking every block", "JPEG", jpeg,
         kBlocks * (1 + kRefinements) * InputBudget::kJpegBlockWork + jpeg.size() * InputBudget::kJpegByteWork +
             kSide * kSide * InputBudget::kJpegPixelWork},
        {"interlaced 16-bit RGBA PNG of 2048 x 2048 zeros", "PNG", png,
         pngBytes * InputBudget::kPngByteWork + kSide * kSide * InputBudget::kPngPixelWork +
             kSide * 7 * InputBudget::kPngRowWork + HostilePictures::pngChunkWalkWork(png)},
        {"PNG of 250,000 ancillary chunks of wrong CRC", "PNG", chunks,
         kOnePixelPngWork + HostilePictures::pngChunkWalkWork(chunks)},
        {"PNG of 100,000 empty dynamic-Huffman blocks, charged by its compressed bytes", "PNG", emptyBlocks,
         kEmptyBlocksPngRowsWork + 3 * InputBudget::kPngChunkWork + 13 * InputBudget::kPngChunkByteWork +
             imageDataBytes(emptyBlocks) * InputBudget::kPngImageDataByteWork},
        {"run-length TGA of a packet a pixel", "TGA", tgaOfSinglePixelPackets(1024, 1024),
         1024 * 1024 * InputBudget::kTgaRunLengthPixelWork},
    };
}

// Chunks the decoder never reads cost a walk charged by their bytes and no
// noise: a wrong CRC on an ancillary chunk is no warning, and the warnings a
// picture does give are one line with their count.
TEST(HostilePictures, ChunksNeverReadCostAChargedWalkAndAtMostOneLine) {
    constexpr std::size_t kChunks = 25'000;
    const struct {
        const char* name;
        std::size_t count;
        const char* type;
        const char* line;  // null for none
    } cases[] = {
        {"text chunks", kChunks, "tEXt", nullptr},
        {"text chunks, twice as many", 2 * kChunks, "tEXt", nullptr},
        {"text chunks, a hundred times as many", 100 * kChunks, "tEXt", nullptr},
        {"transparency chunks, which a picture with alpha warns of", kChunks, "tRNS",
         "UIA.Picture.load: PNG: 25000 warnings, the first: tRNS: invalid with alpha channel"},
        {"transparency chunks, a hundred times as many", 100 * kChunks, "tRNS",
         "UIA.Picture.load: PNG: 2500000 warnings, the first: tRNS: invalid with alpha channel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = HostilePictures::pngWithChunks(c.count, c.type, true);
        auto meter = DecodeTest::skinMeter();
        LogLines log;
        MemoryStream in(png);
        Picture picture;
        picture.setBudget({meter});
        const auto start = std::chrono::steady_clock::now();
        PeakMemory::Scope memory;
        ASSERT_TRUE(picture.load(in.stream, 0, true));
        const std::uint64_t added = memory.added();
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-60s %9zu bytes: decoded in %.3f s, peak memory +%llu KB\n", c.name, png.size(), seconds,
                    static_cast<unsigned long long>(added >> 10));
        EXPECT_EQ(0xFF0A141Eu, picture.pixels()[0]);
        EXPECT_EQ(kOnePixelPngWork + HostilePictures::pngChunkWalkWork(png), meter->workDone());
        EXPECT_LT(added, kDecodeMemory);
        EXPECT_LT(seconds, InputBudget::kWindowSeconds);
        EXPECT_EQ(c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}, log.lines());
    }
}

TEST(HostilePictures, EachDecodeChargesTheWorkItsFileDeclares) {
    for (const WorkCase& c : workCases()) {
        SCOPED_TRACE(c.name);
        // Room for both decodes, whatever the skin's total.
        auto meter = std::make_shared<VM::UIA::InputMeter>(InputBudget::kSkinMemoryBytes, 2 * c.units);
        for (int decode = 1; decode <= 2; ++decode) {
            MemoryStream in(c.bytes);
            Picture picture;
            picture.setBudget({meter});
            ASSERT_TRUE(picture.load(in.stream, 0, true));
            EXPECT_EQ(c.units * decode, meter->workDone());
        }
    }
}

// A PNG's image data is charged at inflate's worst a compressed byte before it
// is read: a stream of empty blocks, which inflates to nothing, is refused one
// unit short of that charge with only its header chunk charged, and decodes
// with room for the whole file.
TEST(HostilePictures, APngsImageDataIsChargedBeforeItIsInflated) {
    using CostlyPictures::EmptyBlock;
    const struct {
        const char* name;
        EmptyBlock kind;
        std::size_t count;
    } cases[] = {
        {"empty dynamic blocks, full code tables", EmptyBlock::DynamicFullCodes, 100'000},
        {"empty dynamic blocks, one code of one bit", EmptyBlock::DynamicOneCode, 100'000},
        {"empty stored blocks", EmptyBlock::Stored, 100'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes png = CostlyPictures::pngOfEmptyBlocks(c.kind, c.count);
        const std::uint64_t imageData =
            InputBudget::kPngChunkWork + imageDataBytes(png) * InputBudget::kPngImageDataByteWork;
        const std::uint64_t units = kHeaderChunk + imageData + kEmptyBlocksPngRowsWork + InputBudget::kPngChunkWork;
        for (const std::uint64_t budget : {kHeaderChunk + imageData - 1, units}) {
            auto meter = std::make_shared<VM::UIA::InputMeter>(InputBudget::kSkinMemoryBytes, budget);
            MemoryStream in(png);
            Picture picture;
            picture.setBudget({meter});
            const bool decoded = picture.load(in.stream, 0, true);
            EXPECT_EQ(budget == units, decoded);
            EXPECT_EQ(decoded ? units : kHeaderChunk, meter->workDone());
        }
    }
}

// The image data's weight held as a figure, not computed from it: the stored
// blocks' image data, of bytes known, costs the units written below beside its
// chunk's part, charged before it is inflated. One unit short it is refused
// with only the header chunk charged; with room for it and no more, the rows
// after it are refused.
TEST(HostilePictures, APngsImageDataCostsTheUnitsWrittenOut) {
    // 500,018 bytes at kPngImageDataByteWork (100) a byte: update with that weight.
    constexpr std::uint64_t kImageDataWork = 50'001'800;
    const Bytes png = CostlyPictures::pngOfEmptyBlocks(CostlyPictures::EmptyBlock::Stored, 100'000);
    // zlib's header, 100,001 empty stored blocks of 5 bytes, 7 bytes of rows and the checksum.
    ASSERT_EQ(500'018u, imageDataBytes(png));
    constexpr std::uint64_t kBefore = kHeaderChunk + InputBudget::kPngChunkWork;
    const struct {
        const char* name;
        std::uint64_t budget;
        std::uint64_t charged;
    } cases[] = {
        {"one unit short of the image data", kBefore + kImageDataWork - 1, kHeaderChunk},
        {"room for the image data and no more", kBefore + kImageDataWork, kBefore + kImageDataWork},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto meter = std::make_shared<VM::UIA::InputMeter>(InputBudget::kSkinMemoryBytes, c.budget);
        MemoryStream in(png);
        Picture picture;
        picture.setBudget({meter});
        EXPECT_FALSE(picture.load(in.stream, 0, true));
        EXPECT_EQ(VM::UIA::PictureRefusal::Work, picture.refusal());
        EXPECT_EQ(c.charged, meter->workDone());
    }
}

// A decode that would pass the work budget stops once it is spent, refused; a
// later picture on the same budget is refused before its first row.
TEST(HostilePictures, TheWorkBudgetStopsADecodeThatWouldPassIt) {
    const Bytes later = DecodeTest::readDataFile("basn6a08.png");
    ASSERT_FALSE(later.empty());
    for (const WorkCase& c : workCases()) {
        SCOPED_TRACE(c.name);
        const std::uint64_t budget = c.units / 3;
        auto meter = std::make_shared<VM::UIA::InputMeter>(InputBudget::kSkinMemoryBytes, budget);
        LogLines log;
        MemoryStream in(c.bytes);
        Picture picture;
        picture.setBudget({meter});
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(picture.load(in.stream, 0, true));
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-60s refused after %llu of %llu units in %.3f s\n", c.name,
                    static_cast<unsigned long long>(meter->workDone()), static_cast<unsigned long long>(c.units),
                    seconds);
        EXPECT_EQ(VM::UIA::PictureRefusal::Work, picture.refusal());
        EXPECT_TRUE(meter->workSpent());
        EXPECT_LE(meter->workDone(), budget);
        EXPECT_LT(seconds, InputBudget::kWindowSeconds);
        const auto& lines = log.lines();
        const std::string refused =
            std::string("UIA.Picture.load: ") + c.format + ": refused: the work budget is spent";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&refused](const std::string& line) {
            return line.rfind(refused, 0) == 0;
        })) << testing::PrintToString(lines);

        const std::uint64_t done = meter->workDone();
        MemoryStream laterIn(later);
        Picture next;
        next.setBudget({meter});
        EXPECT_FALSE(next.load(laterIn.stream, 0, true));
        EXPECT_EQ(VM::UIA::PictureRefusal::Work, next.refusal());
        EXPECT_EQ(done, meter->workDone());
    }
}

}  // namespace
