// Pictures that declare more than the decoders take fail before a block of
// their size is asked for, with a log line that says why.

#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "HostilePictures.h"
#include "JpegWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using DecodeTest::Bytes;
using DecodeTest::LogLines;
using DecodeTest::MemoryStream;
using VM::UIA::InputMeter;
using VM::UIA::Picture;
using VM::UIA::PictureBudget;
using VM::UIA::PictureRefusal;
namespace InputBudget = VM::UIA::InputBudget;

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

// A budget refuses a picture on the size its header declares, before anything
// is decoded: no block is kept, nothing of the meter stays held, and the only
// work charged is a JPEG's header (read 512 bytes at a time) or a PNG's walk to
// its image data (the header chunk and the image data's chunk header).
TEST(DecodeLimit, ABudgetRefusesAPictureBeforeItIsDecoded) {
    using namespace HostilePictures;
    constexpr std::uint64_t kPlenty = std::uint64_t{1} << 40;
    constexpr std::uint64_t kHeader = 2 * 512 * InputBudget::kJpegByteWork;
    constexpr std::uint64_t kPngHeader =
        2 * InputBudget::kPngChunkWork + 13 * InputBudget::kPngChunkByteWork + 16 * InputBudget::kPngImageDataByteWork;
    JpegWriter::Options options;
    options.width = options.height = 1024;
    options.progressive = true;
    const Bytes jpeg = JpegWriter::makeJpeg(JCS_YCbCr, {200, 40, 90}, {}, options);
    const Bytes png = pngOfSize(1024, 1024), tga = tgaWithoutPixels(1024, 1024);
    const struct {
        const char* name;
        const Bytes& bytes;
        std::uint64_t memory;      // of the meter
        std::uint64_t pixelBytes;  // of the budget
        PictureRefusal refusal;
        std::uint64_t work;  // at most
        const char* logged;
    } cases[] = {
        {"PNG past the meter's memory", png, 1u << 20, UINT64_MAX, PictureRefusal::Memory, kPngHeader,
         "UIA.Picture.load: picture: refused: 4194344 bytes would pass the memory budget"},
        {"PNG past the budget's pixel bytes", png, kPlenty, (4u << 20) - 1, PictureRefusal::PixelBytes, kPngHeader,
         "UIA.Picture.load: PNG: 1024 x 1024 pixels is above the 4194303 bytes its budget has left"},
        // libpng's buffers (98496 bytes) are charged first: the pixels fit alone, not beside them.
        {"PNG whose pixels fit, but not beside libpng's buffers", png, 4194344 + 1000, UINT64_MAX,
         PictureRefusal::Memory, kPngHeader, "UIA.Picture.load: picture: refused: 4194344 bytes"},
        {"JPEG past the meter's memory", jpeg, 1u << 20, UINT64_MAX, PictureRefusal::Memory, kHeader,
         "UIA.Picture.load: picture: refused: 4194344 bytes"},
        {"JPEG past the budget's pixel bytes", jpeg, kPlenty, 1u << 20, PictureRefusal::PixelBytes, kHeader,
         "UIA.Picture.load: JPEG: 1024 x 1024 pixels is above the 1048576 bytes its budget has left"},
        // The pixels fit; libjpeg's coefficients of a progressive picture (2 MB) do not.
        {"JPEG whose decoder's memory does not fit", jpeg, 5u << 20, UINT64_MAX, PictureRefusal::Memory, kHeader,
         "UIA.Picture.load: JPEG: refused: "},
        {"TGA past the meter's memory", tga, 1u << 20, UINT64_MAX, PictureRefusal::Memory, 0,
         "UIA.Picture.load: picture: refused: 4194344 bytes"},
        {"TGA past the budget's pixel bytes", tga, kPlenty, 1u << 20, PictureRefusal::PixelBytes, 0,
         "UIA.Picture.load: TGA: 1024 x 1024 pixels is above the 1048576 bytes its budget has left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        MemoryStream in(c.bytes);
        auto meter = std::make_shared<InputMeter>(c.memory, kPlenty);
        RecordingPicture picture;
        picture.setBudget({meter, c.pixelBytes});
        EXPECT_FALSE(picture.load(in.stream, 0, true));
        EXPECT_EQ(c.refusal, picture.refusal());
        EXPECT_EQ(nullptr, picture.pixels());
        if (c.refusal == PictureRefusal::PixelBytes)
            EXPECT_EQ(std::vector<std::uint64_t>{}, picture.requests());
        EXPECT_EQ(0u, meter->memoryHeld());
        EXPECT_LE(meter->workDone(), c.work);
        EXPECT_FALSE(meter->workSpent());
        const auto& lines = log.lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&c](const std::string& line) {
            return line.rfind(c.logged, 0) == 0;
        })) << testing::PrintToString(lines);
    }
}

// Within its budget a picture decodes exactly as without one, and what it
// held is given back with it.
TEST(DecodeLimit, WithinItsBudgetAPictureDecodesAsWithoutOne) {
    const char* const files[] = {"testorig.jpg", "basn6a08.png", "basn3p02.png", "ibasn6a08.png", "basn0g16.png"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const Bytes bytes = DecodeTest::readDataFile(file);
        ASSERT_FALSE(bytes.empty());
        MemoryStream plainIn(bytes), budgetedIn(bytes);
        Picture plain;
        ASSERT_TRUE(plain.load(plainIn.stream, 0, true));
        auto meter = DecodeTest::skinMeter();
        {
            Picture budgeted;
            budgeted.setBudget({meter, InputBudget::kDecodedPicturesBytes});
            ASSERT_TRUE(budgeted.load(budgetedIn.stream, 0, true));
            EXPECT_EQ(PictureRefusal::None, budgeted.refusal());
            ASSERT_EQ(plain.width(), budgeted.width());
            ASSERT_EQ(plain.height(), budgeted.height());
            EXPECT_EQ(plain.hasAlpha(), budgeted.hasAlpha());
            const std::size_t count = static_cast<std::size_t>(plain.width()) * plain.height();
            EXPECT_TRUE(std::equal(plain.pixels(), plain.pixels() + count, budgeted.pixels()));
            EXPECT_EQ(Picture::kHeaderSize + count * 4, meter->memoryHeld());
            EXPECT_GT(meter->workDone(), count * 10);
        }
        EXPECT_EQ(0u, meter->memoryHeld());
    }
}

}  // namespace
