// Small picture files that make a decoder work or hold far more than their
// size: each is refused, or decoded, within a bound on the process's memory and
// in a fraction of the time the window has to show.

#include "vm/uia/InputBudget.h"
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "HostilePictures.h"
#include "JpegWriter.h"
#include "PeakMemory.h"
#include "vm/gp/Log.h"
#include "vm/gp/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using DecodeTest::Bytes;
using DecodeTest::MemoryStream;
using VM::UIA::Picture;
namespace InputBudget = VM::UIA::InputBudget;

// The log's lines while it lives.
class LogLines {
public:
    LogLines() {
        VM::GP::Log::setOutput([this](const std::wstring& line) { m_lines.push_back(VM::GP::utf16ToUtf8(line)); });
    }
    ~LogLines() { VM::GP::Log::setOutput({}); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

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

// The measure itself: a block of 64 MB, written, shows, less what the heap
// already held resident from earlier tests (a few megabytes).
TEST(HostilePictures, PeakMemorySeesABlockInUse) {
    constexpr std::size_t kBlock = 64u << 20;
    PeakMemory::Scope memory;
    {
        std::vector<std::uint8_t> block(kBlock, 1);
        ASSERT_EQ(1, block[kBlock / 2]);
    }
    EXPECT_GE(memory.added(), kBlock / 2);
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

}  // namespace
