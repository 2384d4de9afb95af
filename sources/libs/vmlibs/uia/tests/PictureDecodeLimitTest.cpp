// Pictures that declare more than the decoders take fail before a block of
// their size is asked for, with a log line that says why.

#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "HostilePictures.h"
#include "vm/gp/Log.h"
#include "vm/gp/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using DecodeTest::Bytes;
using DecodeTest::MemoryStream;
using VM::UIA::Picture;

// Records every block a decoder asks for. Blocks above the limit are refused
// rather than made, so that a decoder without the limit fails this test
// instead of taking gigabytes from the machine.
class RecordingPicture : public Picture {
public:
    bool allocate(std::uint32_t width, std::uint32_t height, bool force) override {
        m_requests.push_back(std::uint64_t{width} * height);
        if (!decodedSizeAllowed(width, height))
            return false;
        return Picture::allocate(width, height, force);
    }
    const std::vector<std::uint64_t>& requests() const { return m_requests; }

private:
    std::vector<std::uint64_t> m_requests;  // in pixels
};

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

TEST(DecodeLimit, SidesAndBytes) {
    const struct {
        std::uint64_t width, height;
        bool allowed;
    } cases[] = {
        {0, 0, true},        {4096, 2048, true},  // 32 MB exactly
        {4096, 2049, false}, {16384, 512, true},   {16384, 513, false},   {16385, 1, false},
        {1, 16385, false},   {16384, 4096, false}, {30000, 30000, false}, {UINT32_MAX, UINT32_MAX, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.allowed, Picture::decodedSizeAllowed(c.width, c.height)) << c.width << " x " << c.height;
}

// Each through load, as the toolkit decodes: the two decoders that do not know
// the format stay silent, the one that does refuses it.
TEST(DecodeLimit, OversizedPicturesFailBeforeAllocating) {
    using namespace HostilePictures;
    const struct {
        const char* name;
        Bytes bytes;
        const char* logged;
    } cases[] = {
        {"PNG of 30000 by 30000", pngOfSize(30000, 30000), "UIA.Picture.load: PNG: "},
        {"PNG of 16384 by 16384", pngOfSize(16384, 16384),
         "UIA.Picture.load: PNG: 16384 x 16384 pixels is above the limit of 16384 a side and 33554432 bytes"},
        // Skipped unread, as the decoder never uses it: no block of its length is asked for.
        {"PNG with an sPLT chunk claiming 1.5 GB", pngWithHugeSuggestedPalette(),
         "UIA.Picture.load: PNG: sPLT: chunk data is too large"},
        {"JPEG of 30000 by 30000 without scan data", jpegWithoutScanData(30000, 30000),
         "UIA.Picture.load: JPEG: 30000 x 30000 pixels is above the limit"},
        {"TGA of 16384 by 16384", tgaWithoutPixels(16384, 16384),
         "UIA.Picture.load: TGA: 16384 x 16384 pixels is above the limit"},
        {"TGA of 20000 by 1", tgaWithoutPixels(20000, 1), "UIA.Picture.load: TGA: 20000 x 1 pixels is above the limit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        MemoryStream in(c.bytes);
        RecordingPicture picture;
        EXPECT_FALSE(picture.load(in.stream, 0, true));
        EXPECT_EQ(std::vector<std::uint64_t>{}, picture.requests());
        EXPECT_EQ(nullptr, picture.pixels());
        const auto& lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&c](const std::string& line) {
            return line.rfind(c.logged, 0) == 0;
        })) << testing::PrintToString(lines);
    }
}

// A JPEG whose data stops after the scan header shows what arrived: libjpeg fills
// the rest (here all of it) with the mid-grey of zero coefficients.
TEST(DecodeLimit, AJpegWithoutScanDataWithinTheLimitStillDecodes) {
    const Bytes bytes = HostilePictures::jpegWithoutScanData(16, 8);
    MemoryStream in(bytes);
    RecordingPicture picture;
    ASSERT_TRUE(picture.decodeJpeg(in.stream, 0, true));
    EXPECT_EQ(std::vector<std::uint64_t>{16 * 8}, picture.requests());
    ASSERT_EQ(16, picture.width());
    ASSERT_EQ(8, picture.height());
    for (int i = 0; i < 16 * 8; ++i)
        ASSERT_EQ(0xFF808080u, picture.pixels()[i]) << i;
}

}  // namespace
