/*
 * Checks Picture's PNG decoder against PNG suite files and against broken and hostile input. The
 * decode helper calls decodePng directly, so load's trying of other formats plays no part. Pixels
 * are compared as 32-bit words with alpha in the top byte and blue in the bottom byte. Failures
 * are checked by the false return, plus a zero width for the oversized header.
 */
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "HostilePictures.h"

#include <gtest/gtest.h>

namespace {

using DecodeTest::Bytes;
using DecodeTest::MemoryStream;
using VM::UIA::Picture;

// The MemoryStream lives only for this call; the tests read the decoded pixels from the Picture
// after it returns.
bool decode(Picture& p, const Bytes& bytes, bool determineAlpha) {
    MemoryStream in(bytes);
    return p.decodePng(in.stream, 0, determineAlpha);
}

// Every file here is 32 by 32. The alpha flag follows the pixels when determineAlpha is true, and
// stays false when it is false, even for files with an alpha channel.
TEST(DecodePng, SuiteFilesGiveSizesAndAlphaFlags) {
    const struct {
        const char* file;
        bool hasAlpha;
    } cases[] = {
        {"basn0g01.png", false},
        {"basn0g02.png", false},
        {"basn0g04.png", false},
        {"basn0g08.png", false},
        {"basn0g16.png", false},
        {"basn2c08.png", false},
        {"basn2c16.png", false},
        {"basn3p01.png", false},
        {"basn3p02.png", false},
        {"basn3p04.png", false},
        {"basn3p08.png", false},
        {"basn4a08.png", true},
        {"basn4a16.png", true},
        {"basn6a08.png", true},
        {"basn6a16.png", true},
        {"ftp0n3p08.png", false},
        {"ftbbn3p08.png", true},
        {"ibasn0g01.png", false},
        {"ibasn6a08.png", true},
        // Grey and RGB with a tRNS chunk: the flag follows the expanded pixels.
        {"ftbbn0g04.png", true},
        {"ftbrn2c08.png", true},
    };
    for (const auto& c : cases) {
        const Bytes bytes = DecodeTest::readDataFile(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        Picture p;
        ASSERT_TRUE(decode(p, bytes, true)) << c.file;
        EXPECT_EQ(32, p.width()) << c.file;
        EXPECT_EQ(32, p.height()) << c.file;
        EXPECT_EQ(c.hasAlpha, p.hasAlpha()) << c.file;
        Picture withoutAlpha;
        ASSERT_TRUE(decode(withoutAlpha, bytes, false));
        EXPECT_FALSE(withoutAlpha.hasAlpha()) << c.file;
    }
}

TEST(DecodePng, GreyOfOneBitBecomesOpaqueGreyBgra) {
    Picture p;
    ASSERT_TRUE(decode(p, DecodeTest::readDataFile("basn0g01.png"), true));
    bool sawBlack = false, sawWhite = false;
    for (int i = 0; i < 32 * 32; ++i) {
        const std::uint32_t v = p.pixels()[i];
        // One-bit grey may only give opaque black or opaque white. Both must occur, so an
        // all-black result also fails.
        ASSERT_TRUE(v == 0xFF000000u || v == 0xFFFFFFFFu) << std::hex << v;
        sawBlack |= v == 0xFF000000u;
        sawWhite |= v == 0xFFFFFFFFu;
    }
    EXPECT_TRUE(sawBlack && sawWhite);
}

TEST(DecodePng, ChannelsComeOutInBgraOrder) {
    Picture interlaced, plain;
    // The interlaced copy of the same picture must give identical words, so its passes come out in
    // row order.
    ASSERT_TRUE(decode(plain, DecodeTest::readDataFile("basn6a08.png"), true));
    ASSERT_TRUE(decode(interlaced, DecodeTest::readDataFile("ibasn6a08.png"), true));
    for (int i = 0; i < 32 * 32; ++i)
        ASSERT_EQ(plain.pixels()[i], interlaced.pixels()[i]) << i;
    // basn2c08 starts with the RGB samples (255, 255, 255), (255, 255, 254).
    Picture rgb;
    ASSERT_TRUE(decode(rgb, DecodeTest::readDataFile("basn2c08.png"), true));
    EXPECT_EQ(0xFFFFFFFFu, rgb.pixels()[0]);
    // The sample (255, 255, 254) gives 0xFFFFFFFE, which shows that blue lands in the lowest byte.
    EXPECT_EQ(0xFFFFFFFEu, rgb.pixels()[1]);
}

TEST(DecodePng, CorruptAndTruncatedFilesFailCleanly) {
    Bytes truncated = DecodeTest::readDataFile("basn6a08.png");
    truncated.resize(truncated.size() / 2);
    // The cases are bad checksums, a file cut in half, empty input, bytes without a PNG signature,
    // and a JPEG.
    const Bytes cases[] = {DecodeTest::readDataFile("badadler.png"),
                           DecodeTest::readDataFile("badcrc.png"),
                           truncated,
                           Bytes{},
                           Bytes(100, 0x42),
                           DecodeTest::readDataFile("testorig.jpg")};
    for (const Bytes& bytes : cases) {
        Picture p;
        EXPECT_FALSE(decode(p, bytes, true)) << bytes.size();
    }
}

}  // namespace

namespace {

// A PNG whose header claims 60000 x 60000 RGBA pixels (14.4 GB): libpng accepts
// the header, the picture must refuse the block.
TEST(DecodePng, HugeHeaderFailsInsteadOfOverflowing) {
    Picture p;
    EXPECT_FALSE(decode(p, HostilePictures::pngOfSize(60000, 60000), true));
    // Width stays 0 after the refusal, so no size is left on the picture.
    EXPECT_EQ(0, p.width());
}

}  // namespace
