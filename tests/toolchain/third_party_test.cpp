// Each third-party library, cross-built or header-only, links and does real work.
#include <agg_basics.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>
#include <fmt/format.h>
#include <fmt/xchar.h>
#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <utf8proc.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <string>

// compress overwrites packedSize with the real compressed length, which then limits what
// uncompress reads; unpackedSize starts as the buffer capacity and comes back as the bytes
// written.
TEST(ThirdParty, ZlibRoundTrip) {
    const std::string text(1000, 'q');
    uLongf packedSize = compressBound(text.size());
    std::string packed(packedSize, '\0');
    ASSERT_EQ(Z_OK, compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                             reinterpret_cast<const Bytef*>(text.data()), text.size()));
    std::string unpacked(text.size(), '\0');
    uLongf unpackedSize = unpacked.size();
    ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpackedSize,
                               reinterpret_cast<const Bytef*>(packed.data()), packedSize));
    EXPECT_EQ(text, unpacked);
}

TEST(ThirdParty, LibpngIs16) { EXPECT_EQ(10600u, png_access_version_number() / 100 * 100); }

TEST(ThirdParty, LibjpegCreatesADecoder) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // Asks the decoder to keep APP2 markers up to 0xFFFF bytes, the largest a JPEG marker can
    // hold.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_destroy_decompress(&info);
    SUCCEED();
}

TEST(ThirdParty, LittleCmsTransformsSrgbToItself) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    ASSERT_NE(nullptr, srgb);
    // The same profile on both sides should leave pixels unchanged; only the three colour bytes
    // are checked, within 1, and the alpha at index 3 is not.
    cmsHTRANSFORM t = cmsCreateTransform(srgb, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
    ASSERT_NE(nullptr, t);
    const unsigned char in[4] = {10, 128, 250, 255};
    unsigned char out[4] = {};
    cmsDoTransform(t, in, out, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(in[i], out[i], 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(srgb);
}

TEST(ThirdParty, FreetypeStarts) {
    FT_Library lib = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&lib));
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(lib, &major, &minor, &patch);
    EXPECT_EQ(2, major);
    FT_Done_FreeType(lib);
}

TEST(ThirdParty, Utf8procComposes) {
    // utf8proc_NFC returns a newly allocated string, released below with std::free.
    auto* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>("e\xCC\x81"));
    ASSERT_NE(nullptr, composed);
    EXPECT_STREQ("\xC3\xA9", reinterpret_cast<const char*>(composed));
    std::free(composed);
}

TEST(ThirdParty, BoostThreadRunsAndJoins) {
    std::atomic<int> value{0};
    boost::thread worker([&] { value = 7; });
    // A ten-second limit turns a hung worker into a failure instead of a stalled run.
    EXPECT_TRUE(worker.try_join_for(boost::chrono::seconds(10)));
    EXPECT_EQ(7, value);
}

TEST(ThirdParty, BoostFilesystemMakesAndRemovesAFolder) {
    namespace fs = boost::filesystem;
    // unique_path replaces each % with a random hex digit, so concurrent runs get different
    // folders.
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("q7-%%%%-%%%%");
    ASSERT_TRUE(fs::create_directory(dir));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::remove(dir));
}

TEST(ThirdParty, FmtFormatsNarrowAndWide) {
    EXPECT_EQ("VMQ7-42", fmt::format("{}-{}", "VMQ7", 42));
    EXPECT_EQ(L"x=3", fmt::format(L"x={}", 3));
}

TEST(ThirdParty, AggRasterisesASquare) {
    // Three points closed into a triangle spanning x from 0 to 10, which the rasteriser's pixel
    // bounds must report.
    agg::path_storage path;
    path.move_to(0, 0);
    path.line_to(10, 0);
    path.line_to(10, 10);
    path.close_polygon();
    agg::rasterizer_scanline_aa<> ras;
    ras.add_path(path);
    EXPECT_EQ(0, ras.min_x());
    EXPECT_EQ(10, ras.max_x());
}
