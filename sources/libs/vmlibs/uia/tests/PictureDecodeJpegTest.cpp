#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "JpegWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using DecodeTest::Bytes;
using DecodeTest::MemoryStream;
using JpegWriter::iccMarkers;
using JpegWriter::linearRgbProfile;
using JpegWriter::makeJpeg;
using VM::UIA::Picture;

bool decode(Picture& p, const Bytes& bytes, bool determineAlpha = true) {
    MemoryStream in(bytes);
    return p.decodeJpeg(in.stream, 0, determineAlpha);
}

void expectColour(const Picture& p, unsigned r, unsigned g, unsigned b, const char* name) {
    ASSERT_EQ(16, p.width()) << name;
    for (int i = 0; i < 16 * 8; ++i) {
        const std::uint32_t v = p.pixels()[i];
        ASSERT_EQ(0xFFu, v >> 24) << name;
        ASSERT_NEAR(r, (v >> 16) & 0xFF, 3) << name;
        ASSERT_NEAR(g, (v >> 8) & 0xFF, 3) << name;
        ASSERT_NEAR(b, v & 0xFF, 3) << name;
    }
}

TEST(DecodeJpeg, TestImageIsOpaque) {
    Picture p;
    p.setHasAlpha(true);
    ASSERT_TRUE(decode(p, DecodeTest::readDataFile("testorig.jpg")));
    EXPECT_EQ(227, p.width());
    EXPECT_EQ(149, p.height());
    EXPECT_FALSE(p.hasAlpha());
    for (int i = 0; i < 227 * 149; ++i)
        ASSERT_EQ(0xFFu, p.pixels()[i] >> 24) << i;
}

TEST(DecodeJpeg, ColourSpacesAndProfiles) {
    const Bytes profile = linearRgbProfile();
    // What the linear profile makes of (64, 128, 200) in sRGB.
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    const std::uint8_t raw[3] = {64, 128, 200};
    std::uint8_t converted[3];
    cmsDoTransform(t, raw, converted, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    ASSERT_GT(converted[0], 100);

    const struct {
        const char* name;
        J_COLOR_SPACE space;
        std::vector<int> order;
        const std::uint8_t* expected;
    } cases[] = {
        {"RGB without profile", JCS_RGB, {}, raw},
        {"RGB, profile in 3 markers out of order", JCS_RGB, {2, 1, 3}, converted},
        {"RGB, marker 2 missing", JCS_RGB, {1, 3}, raw},
        {"RGB, marker repeated", JCS_RGB, {1, 2, 2, 3}, raw},
        {"YCbCr ignores the profile", JCS_YCbCr, {1, 2, 3}, raw},
    };
    for (const auto& c : cases) {
        const auto markers = c.order.empty() ? std::vector<Bytes>{} : iccMarkers(profile, 3, c.order);
        Picture p;
        ASSERT_TRUE(decode(p, makeJpeg(c.space, {64, 128, 200}, markers))) << c.name;
        expectColour(p, c.expected[0], c.expected[1], c.expected[2], c.name);
    }
    Picture grey;
    ASSERT_TRUE(decode(grey, makeJpeg(JCS_GRAYSCALE, {90})));
    expectColour(grey, 90, 90, 90, "grey");
    // libjpeg marks CMYK files as Adobe's, whose stored inks are inverted: 255 is no ink.
    Picture cmyk;
    ASSERT_TRUE(decode(cmyk, makeJpeg(JCS_CMYK, {255, 128, 0, 200})));
    expectColour(cmyk, 200, 100, 0, "CMYK");
}

// libjpeg writes CMYK with Adobe's marker, so the stored samples are inverted
// inks; with an embedded CMYK profile they go through it to sRGB.
TEST(DecodeJpeg, CmykWithAnEmbeddedProfile) {
    const Bytes profile = JpegWriter::cmykProfile();
    const std::uint8_t stored[4] = {255, 128, 0, 200};
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    ASSERT_NE(nullptr, in);
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_CMYK_8_REV, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(nullptr, t);
    std::uint8_t expected[3];
    cmsDoTransform(t, stored, expected, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    // Far from the plain formula's (200, 100, 0), so the profile is seen to be used.
    ASSERT_GT(std::abs(expected[0] - 200) + std::abs(expected[1] - 100) + std::abs(expected[2] - 0), 60);

    const struct {
        const char* name;
        int count;
        std::vector<int> order;
    } cases[] = {
        {"profile in one marker", 1, {1}},
        {"profile in three markers, out of order", 3, {3, 1, 2}},
    };
    for (const auto& c : cases) {
        Picture p;
        ASSERT_TRUE(decode(p, makeJpeg(JCS_CMYK, {255, 128, 0, 200}, iccMarkers(profile, c.count, c.order)))) << c.name;
        expectColour(p, expected[0], expected[1], expected[2], c.name);
    }
}

TEST(DecodeJpeg, ProfileOfAnotherColourSpaceFails) {
    Bytes cmyk = linearRgbProfile();
    const char signature[4] = {'C', 'M', 'Y', 'K'};
    std::copy(signature, signature + 4, cmyk.begin() + 16);  // header field: data colour space
    Picture p;
    EXPECT_FALSE(decode(p, makeJpeg(JCS_RGB, {64, 128, 200}, iccMarkers(cmyk, 2, {1, 2}))));
}

TEST(DecodeJpeg, TruncatedAndForeignDataFail) {
    Bytes half = DecodeTest::readDataFile("testorig.jpg");
    half.resize(half.size() / 2);
    const Bytes cases[] = {half, Bytes{}, DecodeTest::readDataFile("basn2c08.png"), Bytes(600, 0xFF)};
    for (const Bytes& bytes : cases) {
        Picture p;
        EXPECT_FALSE(decode(p, bytes)) << bytes.size();
    }
}

}  // namespace
