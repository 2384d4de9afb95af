// Writes the generated seeds of the JPEG and TGA targets, built the way the decoder tests
// build their inputs: small JPEGs in each colour space, some with an ICC profile cut into
// APP2 markers (in order, shuffled, one missing), and TGAs of each depth and packing.
//   fuzz_make_seeds CORPUS_FOLDER      (writes into CORPUS_FOLDER/fuzz_jpeg and /fuzz_tga)

#include <lcms2.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

Bytes makeJpeg(J_COLOR_SPACE space, const Bytes& colour, const std::vector<Bytes>& app2,
               bool progressive) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = 16;
    cinfo.image_height = 8;
    cinfo.input_components = static_cast<int>(colour.size());
    cinfo.in_color_space = colour.size() == 1 ? JCS_GRAYSCALE : colour.size() == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (const Bytes& payload : app2)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 2, payload.data(), static_cast<unsigned>(payload.size()));
    Bytes row;
    for (int x = 0; x < 16; ++x)
        row.insert(row.end(), colour.begin(), colour.end());
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes saved(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

Bytes linearRgbProfile() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return saved(profile);
}

std::vector<Bytes> iccMarkers(const Bytes& profile, int count, const std::vector<int>& order) {
    std::vector<Bytes> pieces;
    const std::size_t step = (profile.size() + count - 1) / count;
    for (int sequence : order) {
        Bytes payload = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0,
                         static_cast<std::uint8_t>(sequence), static_cast<std::uint8_t>(count)};
        const std::size_t begin = (sequence - 1) * step;
        const std::size_t end = std::min(profile.size(), begin + step);
        payload.insert(payload.end(), profile.begin() + begin, profile.begin() + end);
        pieces.push_back(payload);
    }
    return pieces;
}

struct Tga {
    std::uint8_t type, depth, descriptor, idLength, mapType, mapEntryBits;
    std::uint16_t width, height, mapLength;
    Bytes data;

    Bytes bytes() const {
        Bytes b = {idLength, mapType, type, 0, 0, std::uint8_t(mapLength), std::uint8_t(mapLength >> 8),
                   mapEntryBits, 0, 0, 0, 0, std::uint8_t(width), std::uint8_t(width >> 8),
                   std::uint8_t(height), std::uint8_t(height >> 8), depth, descriptor};
        b.insert(b.end(), idLength, 0xEE);
        b.insert(b.end(), std::size_t(mapType == 1 ? mapLength * ((mapEntryBits + 7) / 8) : 0), 0xDD);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string jpeg = std::string(argv[1]) + "/fuzz_jpeg/";
    const std::string tga = std::string(argv[1]) + "/fuzz_tga/";

    const Bytes rgb = linearRgbProfile();
    const Bytes cmyk = saved(cmsCreateLab4Profile(nullptr));  // a profile of another space
    write(jpeg + "grey.jpg", makeJpeg(JCS_GRAYSCALE, {128}, {}, false));
    write(jpeg + "ycbcr.jpg", makeJpeg(JCS_YCbCr, {200, 40, 90}, {}, false));
    write(jpeg + "ycbcr-progressive.jpg", makeJpeg(JCS_YCbCr, {200, 40, 90}, {}, true));
    write(jpeg + "rgb-profile-in-order.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(rgb, 3, {1, 2, 3}), false));
    write(jpeg + "rgb-profile-shuffled.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(rgb, 3, {2, 1, 3}), false));
    write(jpeg + "rgb-profile-missing-piece.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(rgb, 3, {1, 3}), false));
    write(jpeg + "rgb-foreign-profile.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(cmyk, 1, {1}), false));
    write(jpeg + "cmyk.jpg", makeJpeg(JCS_CMYK, {10, 20, 30, 40}, {}, false));
    write(jpeg + "ycck.jpg", makeJpeg(JCS_YCCK, {10, 20, 30, 40}, {}, false));

    const Tga tgas[] = {
        {2, 24, 0x20, 0, 0, 0, 2, 1, 0, {1, 2, 3, 4, 5, 6}},
        {2, 24, 0x00, 0, 0, 0, 1, 2, 0, {1, 2, 3, 4, 5, 6}},
        {2, 32, 0x20, 0, 0, 0, 2, 1, 0, {1, 2, 3, 0xFF, 4, 5, 6, 0x80}},
        {2, 16, 0x20, 0, 0, 0, 2, 1, 0, {0xFF, 0x7F, 0, 0}},
        {2, 24, 0x20, 5, 1, 24, 1, 1, 3, {7, 8, 9}},
        {10, 24, 0x20, 0, 0, 0, 4, 1, 0, {0x82, 1, 2, 3, 0x00, 4, 5, 6}},
        {10, 32, 0x00, 0, 0, 0, 3, 2, 0, {0x85, 1, 2, 3, 4}},
        {10, 16, 0x20, 0, 0, 0, 3, 1, 0, {0x01, 0xFF, 0x7F, 0, 0, 0x80, 1, 2}},
    };
    int n = 0;
    for (const Tga& t : tgas)
        write(tga + "seed-" + std::to_string(++n) + ".tga", t.bytes());
    return 0;
}
