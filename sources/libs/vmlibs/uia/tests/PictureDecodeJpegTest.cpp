#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "HostilePictures.h"
#include "JpegWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

// A skin picture's profile, decoded with a skin's meter beside the same file
// whose markers are not a profile (same bytes, same work): what it charged,
// the most memory held while the file is read, and its pixels.
struct SkinDecode {
    bool decoded = false;
    VM::UIA::PictureRefusal refusal = VM::UIA::PictureRefusal::None;
    std::uint64_t work = 0;
    std::uint64_t mostHeld = 0;
    std::uint64_t heldAfter = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::string> lines;
};

namespace InputBudget = VM::UIA::InputBudget;

SkinDecode decodeForSkin(const Bytes& bytes, std::uint64_t memoryBytes = InputBudget::kSkinMemoryBytes) {
    SkinDecode result;
    auto meter = std::make_shared<VM::UIA::InputMeter>(memoryBytes, InputBudget::kSkinWorkUnits);
    DecodeTest::LogLines log;
    {
        DecodeTest::WatchedStream in(bytes, *meter);
        Picture p;
        p.setBudget({meter});
        result.decoded = p.load(in.stream, 0, true);
        result.refusal = p.refusal();
        result.work = meter->workDone();
        result.mostHeld = in.storage.mostHeld();
        result.pixels.assign(p.pixels(), p.pixels() + std::size_t(p.width()) * p.height());
    }
    result.heldAfter = meter->memoryHeld();
    result.lines = log.lines();
    return result;
}

std::vector<std::uint32_t> programPixels(const Bytes& bytes) {
    Picture p;
    EXPECT_TRUE(decode(p, bytes));
    return std::vector<std::uint32_t>(p.pixels(), p.pixels() + std::size_t(p.width()) * p.height());
}

// The same file with every profile marker renamed, so nothing of it is a profile.
Bytes withoutProfile(Bytes bytes) {
    const std::string name = "ICC_PROFILE";
    for (auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()); at != bytes.end();
         at = std::search(at, bytes.end(), name.begin(), name.end()))
        at[10] = 'X';
    return bytes;
}

// Markers of at most 65519 bytes of profile each.
std::vector<Bytes> markersOf(const Bytes& profile) {
    const int count = static_cast<int>((profile.size() + 65518) / 65519);
    std::vector<int> order;
    for (int i = 1; i <= count; ++i)
        order.push_back(i);
    return iccMarkers(profile, count, order);
}

constexpr const char* kIgnored = "UIA.Picture.load: JPEG: colour profile ignored, the picture taken as sRGB: ";

struct ProfileCase {
    const char* name;
    J_COLOR_SPACE space;
    Bytes profile;
    const char* ignoredBecause;  // null when the profile is used
};

std::vector<ProfileCase> profileCases() {
    using JpegWriter::withTag;
    const Bytes cmyk = JpegWriter::cmykProfile();
    // The most stages a profile within 64 KB holds beside the CMYK table.
    const std::uint32_t stages = 7000;
    Bytes deviceLink = linearRgbProfile();
    std::copy_n("link", 4, deviceLink.begin() + 12);
    Bytes data = {'d', 'a', 't', 'a', 0, 0, 0, 0, 0, 0, 0, 0};
    data.resize(InputBudget::kIccProfileBytes, 'x');
    return {
        {"matrix and curves", JCS_RGB, linearRgbProfile(), nullptr},
        {"a table of 5 points a side", JCS_CMYK, cmyk, nullptr},
        {"a table of 33 points along the cyan", JCS_CMYK, JpegWriter::cmykProfile({33, 2, 2, 2}), nullptr},
        {"a D2B0 pipeline of 7,000 stages", JCS_CMYK, withTag(cmyk, "D2B0", JpegWriter::pipelineTag(stages)),
         "it holds a multi-process-element pipeline"},
        {"a D2B0 pipeline of 14,000 stages", JCS_CMYK, withTag(cmyk, "D2B0", JpegWriter::pipelineTag(2 * stages)),
         "it is larger than 64 KB"},
        {"a D2B0 pipeline of 700,000 stages", JCS_CMYK, withTag(cmyk, "D2B0", JpegWriter::pipelineTag(100 * stages)),
         "it is larger than 64 KB"},
        {"a B2D0 pipeline of 2 stages", JCS_CMYK, withTag(cmyk, "B2D0", JpegWriter::pipelineTag(2)),
         "it holds a multi-process-element pipeline"},
        {"matrix and curves past 64 KB", JCS_RGB, withTag(linearRgbProfile(), "zzzz", data), "it is larger than 64 KB"},
        {"a table of 34 points along the cyan", JCS_CMYK, JpegWriter::cmykProfile({34, 2, 2, 2}),
         "a tag is not of the simple kinds, or its table is too fine or larger than the tag"},
        {"a lut16 declaring 90 points a side in 1 KB", JCS_CMYK,
         withTag(JpegWriter::cmykProfileWithoutTable(), "A2B0", JpegWriter::lut16Tag(90, 1024)),
         "a tag is not of the simple kinds, or its table is too fine or larger than the tag"},
        // Within every other bound (16^4 entries are the most 64 KB allows): only its 393 KB of
        // tables lying outside the tag's 1 KB refuse it.
        {"a lut16 of 16 points a side in 1 KB", JCS_CMYK,
         withTag(JpegWriter::cmykProfileWithoutTable(), "A2B0", JpegWriter::lut16Tag(16, 1024)),
         "a tag is not of the simple kinds, or its table is too fine or larger than the tag"},
        // 16^15 entries of 8 channels: 2^64 bytes, which wrap to the 92 bytes the tag holds.
        {"a lut16 of 16 points a side over 15 inks, its size past 64 bits", JCS_CMYK,
         withTag(JpegWriter::cmykProfileWithoutTable(), "A2B0", JpegWriter::lut16Tag(16, 92, 15, 8)),
         "a tag is not of the simple kinds, or its table is too fine or larger than the tag"},
        {"a device link", JCS_RGB, deviceLink, "it is not an input, display, output or colour space profile"},
        {"a profile of another colour space", JCS_RGB, cmyk, "it is of another colour space than the picture"},
    };
}

// A skin picture's profile is used only when small and simple; any other is
// ignored before Little CMS sees it: the picture is taken as sRGB, with the
// work and memory of a picture without one, and one line says why. What
// Little CMS holds for a profile in use is counted by the meter and given back.
TEST(DecodeJpeg, SkinProfilesAreSmallAndSimpleOrIgnored) {
    JpegWriter::Options options;
    options.width = options.height = 64;
    options.noise = true;
    for (const ProfileCase& c : profileCases()) {
        SCOPED_TRACE(c.name);
        const Bytes colour = c.space == JCS_CMYK ? Bytes{10, 20, 30, 40} : Bytes{64, 128, 200};
        const Bytes file = makeJpeg(c.space, colour, markersOf(c.profile), options);
        const Bytes plainFile = withoutProfile(file);
        ASSERT_EQ(file.size(), plainFile.size());
        const SkinDecode plain = decodeForSkin(plainFile);
        const SkinDecode skin = decodeForSkin(file);
        ASSERT_TRUE(plain.decoded);
        ASSERT_TRUE(skin.decoded);
        EXPECT_EQ(0u, skin.heldAfter);
        const std::uint64_t pixels = skin.pixels.size();
        if (c.ignoredBecause) {
            EXPECT_EQ(plain.pixels, skin.pixels);
            EXPECT_EQ(plain.work, skin.work);
            EXPECT_EQ(plain.mostHeld, skin.mostHeld);
            EXPECT_EQ(std::vector<std::string>{kIgnored + std::string(c.ignoredBecause)}, skin.lines);
        } else {
            ASSERT_LE(c.profile.size(), InputBudget::kIccProfileBytes);
            EXPECT_EQ(programPixels(file), skin.pixels);
            EXPECT_NE(plain.pixels, skin.pixels);
            EXPECT_EQ(plain.work + InputBudget::kIccTransformWork +
                          pixels * (InputBudget::kJpegProfilePixelWork - InputBudget::kJpegPixelWork),
                      skin.work);
            EXPECT_GT(skin.mostHeld, plain.mostHeld);
            EXPECT_LT(skin.mostHeld, plain.mostHeld + InputBudget::kIccTransformBytes);
            EXPECT_EQ(std::vector<std::string>{}, skin.lines);
        }
    }
}

// With the meter too full for a transform, Little CMS is never called: the
// picture is taken as sRGB, as without a profile, and nothing is refused.
TEST(DecodeJpeg, ASkinProfileTheMeterCannotHoldIsIgnored) {
    JpegWriter::Options options;
    options.width = options.height = 64;
    options.noise = true;
    const Bytes file = makeJpeg(JCS_CMYK, {10, 20, 30, 40}, markersOf(JpegWriter::cmykProfile()), options);
    const SkinDecode plain = decodeForSkin(withoutProfile(file));
    ASSERT_TRUE(plain.decoded);
    const struct {
        const char* name;
        std::uint64_t memoryBytes;
        bool used;
    } cases[] = {
        {"one byte short of the transform", plain.mostHeld + InputBudget::kIccTransformBytes - 1, false},
        {"the picture alone", plain.mostHeld, false},
        {"room for the transform", plain.mostHeld + InputBudget::kIccTransformBytes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SkinDecode skin = decodeForSkin(file, c.memoryBytes);
        ASSERT_TRUE(skin.decoded);
        EXPECT_EQ(0u, skin.heldAfter);
        EXPECT_EQ(c.used, plain.pixels != skin.pixels);
        if (!c.used) {
            EXPECT_EQ(plain.work, skin.work);
            EXPECT_EQ(plain.mostHeld, skin.mostHeld);
            EXPECT_EQ(std::vector<std::string>{std::string(kIgnored) +
                                               "building its transform would pass the skin's memory budget"},
                      skin.lines);
        }
    }
}

// The file with its frame marker replaced by another, and its sample precision.
Bytes withFrame(Bytes jpeg, std::uint8_t marker, std::uint8_t precision = 8) {
    const std::size_t at = HostilePictures::jpegLayout(jpeg).frameHeader;
    jpeg[at + 1] = marker;
    jpeg[at + 4] = precision;
    return jpeg;
}

// A skin's JPEG is an 8-bit Huffman-coded baseline, extended or progressive
// file. Arithmetic coding, lossless and hierarchical frames and other
// precisions are refused from the header, with one line saying why, before
// anything of the picture is charged; the program's own pictures are not.
TEST(DecodeJpeg, ASkinJpegIsEightBitHuffmanCoded) {
    JpegWriter::Options options;
    options.width = options.height = 64;
    options.noise = true;
    const Bytes baseline = makeJpeg(JCS_YCbCr, {0, 0, 0}, {}, options);
    options.progressive = true;
    const Bytes progressive = makeJpeg(JCS_YCbCr, {0, 0, 0}, {}, options);
    options.arithmetic = true;
    const Bytes arithmeticProgressive = makeJpeg(JCS_YCbCr, {0, 0, 0}, {}, options);
    options.progressive = false;
    const Bytes arithmetic = makeJpeg(JCS_YCbCr, {0, 0, 0}, {}, options);
    const auto frameMarker = [](const Bytes& jpeg) { return jpeg[HostilePictures::jpegLayout(jpeg).frameHeader + 1]; };
    ASSERT_EQ(0xC9, frameMarker(arithmetic));
    ASSERT_EQ(0xCA, frameMarker(arithmeticProgressive));
    const std::string arithmeticLine =
        "UIA.Picture.load: JPEG: refused: arithmetic coding, which a skin's picture may not use";
    const std::string frameLine =
        "UIA.Picture.load: JPEG: refused: a lossless or hierarchical frame, which a skin's picture may not use";
    const std::string precisionLine =
        "UIA.Picture.load: JPEG: refused: samples of other than 8 bits, which a skin's picture may not use";
    const struct {
        const char* name;
        Bytes file;
        std::string refusedBecause;  // empty when decoded
        bool programDecodes;
    } cases[] = {
        {"baseline (SOF0)", baseline, "", true},
        {"extended sequential (SOF1)", withFrame(baseline, 0xC1), "", true},
        {"progressive (SOF2)", progressive, "", true},
        {"arithmetic sequential (SOF9)", arithmetic, arithmeticLine, true},
        {"arithmetic progressive (SOF10)", arithmeticProgressive, arithmeticLine, true},
        {"lossless (SOF3)", withFrame(baseline, 0xC3), frameLine, false},
        {"hierarchical sequential (SOF5)", withFrame(baseline, 0xC5), frameLine, false},
        {"hierarchical progressive (SOF6)", withFrame(progressive, 0xC6), frameLine, false},
        {"hierarchical lossless (SOF7)", withFrame(baseline, 0xC7), frameLine, false},
        {"arithmetic lossless (SOF11)", withFrame(arithmetic, 0xCB), frameLine, false},
        {"arithmetic hierarchical sequential (SOF13)", withFrame(arithmetic, 0xCD), frameLine, false},
        {"arithmetic hierarchical progressive (SOF14)", withFrame(arithmeticProgressive, 0xCE), frameLine, false},
        {"arithmetic hierarchical lossless (SOF15)", withFrame(arithmetic, 0xCF), frameLine, false},
        {"12-bit samples, baseline", withFrame(baseline, 0xC1, 12), precisionLine, false},
        {"12-bit samples, arithmetic", withFrame(arithmetic, 0xC9, 12), precisionLine, false},
    };
    const SkinDecode plain = decodeForSkin(baseline);
    ASSERT_TRUE(plain.decoded);
    ASSERT_GT(plain.work, 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SkinDecode skin = decodeForSkin(c.file);
        EXPECT_EQ(c.refusedBecause.empty(), skin.decoded);
        // A refusal, not a broken file: the program's own picture of its name may stand in.
        EXPECT_EQ(c.refusedBecause.empty() ? VM::UIA::PictureRefusal::None : VM::UIA::PictureRefusal::Limit,
                  skin.refusal);
        if (c.refusedBecause.empty()) {
            EXPECT_EQ(std::vector<std::string>{}, skin.lines);
            EXPECT_GT(skin.work, 0u);
        } else {
            EXPECT_EQ(std::vector<std::string>{c.refusedBecause}, skin.lines);
            EXPECT_EQ(0u, skin.work);
            EXPECT_EQ(0u, skin.mostHeld);
        }
        EXPECT_EQ(0u, skin.heldAfter);
        Picture own;
        DecodeTest::LogLines log;
        EXPECT_EQ(c.programDecodes, decode(own, c.file));
        if (c.programDecodes) {
            EXPECT_EQ(64, own.width());
        } else {
            EXPECT_EQ(std::vector<std::string>{}, log.lines());
        }
    }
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
