/*
 * Checks Picture's TGA decoder with files built byte by byte, and checks how load finds a picture
 * at the stream's position. Tga lists its fields in the order the cases use them: type, depth,
 * descriptor, ID length, map type, map entry bits, width, height, map length and pixel data.
 * bytes() writes these as an 18-byte header, then the ID field, any colour map, then the data.
 * Expected pixels are words with alpha in the top byte and blue in the bottom byte.
 */
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using DecodeTest::Bytes;
using DecodeTest::MemoryStream;
using VM::UIA::Picture;

struct Tga {
    std::uint8_t type = 2, depth = 24, descriptor = 0x20, idLength = 0, mapType = 0, mapEntryBits = 0;
    std::uint16_t width = 2, height = 2, mapLength = 0;
    Bytes data;

    // 16-bit fields are written little-endian. The zero bytes are the colour map's first index and
    // the image origin, which these tests never set.
    Bytes bytes() const {
        Bytes b = {idLength,
                   mapType,
                   type,
                   0,
                   0,
                   static_cast<std::uint8_t>(mapLength),
                   static_cast<std::uint8_t>(mapLength >> 8),
                   mapEntryBits,
                   0,
                   0,
                   0,
                   0,
                   static_cast<std::uint8_t>(width),
                   static_cast<std::uint8_t>(width >> 8),
                   static_cast<std::uint8_t>(height),
                   static_cast<std::uint8_t>(height >> 8),
                   depth,
                   descriptor};
        b.insert(b.end(), idLength, 0xEE);
        // The decoder must skip the 0xEE and 0xDD filler. A map is written only for map type 1,
        // with entries rounded up to whole bytes, so 3 entries of 24 bits add 9 bytes.
        b.insert(b.end(), static_cast<std::size_t>(mapType == 1 ? mapLength * ((mapEntryBits + 7) / 8) : 0), 0xDD);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

std::vector<std::uint32_t> pixelsOf(const Picture& p) {
    return std::vector<std::uint32_t>(p.pixels(), p.pixels() + p.width() * p.height());
}

bool decode(Picture& p, const Tga& tga, bool determineAlpha = true) {
    const Bytes bytes = tga.bytes();
    MemoryStream in(bytes);
    return p.decodeTga(in.stream, 0, determineAlpha);
}

// Descriptor 0x20 means rows run top-down; with 0x00 the file's first row is the bottom one, so a
// 1 by 2 picture comes out swapped. In 16-bit data, 0x1F in the low five bits becomes 0xF8. In the
// run-length case, 0x82 repeats one pixel 3 times and 0x00 is a raw packet of 1 pixel.
TEST(DecodeTga, DepthsOrientationsAndAlpha) {
    const struct {
        const char* name;
        Tga tga;
        std::vector<std::uint32_t> expected;
        // True only where some pixel is not fully opaque: the 0x80 alpha and the 16-bit word 0.
        bool hasAlpha;
    } cases[] = {
        {"24-bit top-down", {2, 24, 0x20, 0, 0, 0, 2, 1, 0, {1, 2, 3, 4, 5, 6}}, {0xFF030201, 0xFF060504}, false},
        {"24-bit bottom-up is flipped",
         {2, 24, 0x00, 0, 0, 0, 1, 2, 0, {1, 2, 3, 4, 5, 6}},
         {0xFF060504, 0xFF030201},
         false},
        {"32-bit keeps alpha",
         {2, 32, 0x20, 0, 0, 0, 2, 1, 0, {1, 2, 3, 0xFF, 4, 5, 6, 0x80}},
         {0xFF030201, 0x80060504},
         true},
        {"32-bit opaque", {2, 32, 0x20, 0, 0, 0, 1, 1, 0, {1, 2, 3, 0xFF}}, {0xFF030201}, false},
        {"16-bit 0x7FFF and 0", {2, 16, 0x20, 0, 0, 0, 2, 1, 0, {0xFF, 0x7F, 0, 0}}, {0xFFF8F8F8, 0x00000000}, true},
        {"16-bit channels", {2, 16, 0x20, 0, 0, 0, 1, 1, 0, {0x1F, 0x80}}, {0xFF0000F8}, false},
        {"ID and colour map skipped", {2, 24, 0x20, 5, 1, 24, 1, 1, 3, {7, 8, 9}}, {0xFF090807}, false},
        {"run-length packets",
         {10, 24, 0x20, 0, 0, 0, 4, 1, 0, {0x82, 1, 2, 3, 0x00, 4, 5, 6}},
         {0xFF030201, 0xFF030201, 0xFF030201, 0xFF060504},
         false},
    };
    for (const auto& c : cases) {
        Picture p;
        ASSERT_TRUE(decode(p, c.tga)) << c.name;
        EXPECT_EQ(c.tga.width, p.width()) << c.name;
        EXPECT_EQ(c.expected, pixelsOf(p)) << c.name;
        EXPECT_EQ(c.hasAlpha, p.hasAlpha()) << c.name;
    }
}

// Each case breaks one rule: depth 8 for type 2, one pixel of four, a cut-off run, or a run of 3
// and two raw pixels in pictures of 2 and 1. The last is 65535 a side.
TEST(DecodeTga, MalformedFilesFailCleanly) {
    const struct {
        const char* name;
        Tga tga;
    } cases[] = {
        {"bad depth", {2, 8, 0x20, 0, 0, 0, 1, 1, 0, {1}}},
        {"short raw data", {2, 24, 0x20, 0, 0, 0, 2, 2, 0, {1, 2, 3}}},
        {"truncated run-length", {10, 24, 0x20, 0, 0, 0, 4, 1, 0, {0x82, 1, 2, 3}}},
        {"packet past the last pixel", {10, 24, 0x20, 0, 0, 0, 2, 1, 0, {0x82, 1, 2, 3}}},
        {"raw packet past the last pixel", {10, 24, 0x20, 0, 0, 0, 1, 1, 0, {0x01, 1, 2, 3, 4, 5, 6}}},
        {"oversize", {2, 32, 0x20, 0, 0, 0, 65535, 65535, 0, {1, 2, 3, 4}}},
    };
    for (const auto& c : cases) {
        Picture p;
        EXPECT_FALSE(decode(p, c.tga)) << c.name;
    }
}

TEST(DecodeTga, UnsupportedTypeLeavesThePictureUntouched) {
    Picture p;
    ASSERT_TRUE(p.resize(3, 1, true));
    // The fill lets the check show that the refused grey file (type 3) changed neither size nor
    // pixels.
    p.fill(0x12345678);
    Tga grey{3, 8, 0x20, 0, 0, 0, 1, 1, 0, {1}};
    EXPECT_FALSE(decode(p, grey));
    EXPECT_EQ(3, p.width());
    EXPECT_EQ(0x12345678u, p.pixels()[0]);
}

TEST(PictureLoad, TriesPngThenJpegThenTgaFromTheStartPosition) {
    Bytes bytes = {9, 9, 9};  // the stream's position is after these
    const Bytes tga = Tga{2, 24, 0x20, 0, 0, 0, 1, 1, 0, {7, 8, 9}}.bytes();
    bytes.insert(bytes.end(), tga.begin(), tga.end());
    MemoryStream in(bytes);
    // The three 9s are skipped, so load must start at the stream's current position rather than at
    // byte zero.
    in.storage.seek64(3, VM::GP::IStorage::FromStart);
    Picture p;
    ASSERT_TRUE(p.load(in.stream, 0, true));
    EXPECT_EQ(0xFF090807u, p.pixels()[0]);

    const Bytes png = DecodeTest::readDataFile("basn6a08.png");
    MemoryStream pngIn(png);
    // The same picture is loaded again; the PNG replaces the 1 by 1 TGA result.
    ASSERT_TRUE(p.load(pngIn.stream, 0, true));
    EXPECT_EQ(32, p.width());
    EXPECT_TRUE(p.hasAlpha());

    const Bytes nothing = {1, 2};
    MemoryStream nothingIn(nothing);
    // Two bytes match no format, so load returns false.
    EXPECT_FALSE(p.load(nothingIn.stream, 0, true));
}

}  // namespace
