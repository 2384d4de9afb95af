#pragma once
// Small JPEGs written with libjpeg, and ICC profiles cut into APP2 payloads:
// the inputs of the JPEG decoder tests and of the fuzz seeds.

#include "Noise.h"

#include <lcms2.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace JpegWriter {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    int quality = 100;
    bool progressive = false;
    int width = 16;
    int height = 8;
    // Every sample noise instead of the colour, every component sampled in full:
    // the most coefficients a byte.
    bool noise = false;
};

// A flat-coloured JPEG (16 x 8 unless the options say otherwise) in the given colour space; `colour` holds one
// sample per input channel (1 grey, 3 RGB, 4 CMYK). The APP2 payloads follow the
// JPEG's own markers.
inline Bytes makeJpeg(J_COLOR_SPACE space, const Bytes& colour, const std::vector<Bytes>& app2 = {},
                      Options options = {}) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(options.width);
    cinfo.image_height = static_cast<JDIMENSION>(options.height);
    cinfo.input_components = static_cast<int>(colour.size());
    cinfo.in_color_space = colour.size() == 1 ? JCS_GRAYSCALE : colour.size() == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, space);
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.noise) {
        for (int c = 0; c < cinfo.num_components; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (const Bytes& payload : app2)
        jpeg_write_marker(&cinfo, JPEG_APP0 + 2, payload.data(), static_cast<unsigned>(payload.size()));
    Bytes row;
    for (int x = 0; x < options.width; ++x)
        row.insert(row.end(), colour.begin(), colour.end());
    TestNoise::Noise noise;
    while (cinfo.next_scanline < cinfo.image_height) {
        for (std::size_t i = 0; options.noise && i < row.size(); ++i)
            row[i] = noise.next();
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The profile's bytes; the profile is closed.
inline Bytes savedProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile with sRGB primaries and linear curves, so conversion to sRGB visibly brightens.
inline Bytes linearRgbProfile() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(linear);
    return savedProfile(profile);
}

// A CMYK output profile whose device values go to Lab through a table: ink
// darkens, the balance of the inks tints.
inline Bytes cmykProfile() {
    const auto toLab = [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
        const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
        const cmsCIELab lab = {100.0 * (1.0 - k) * (1.0 - (c + m + y) / 4.0), 60.0 * (m - c), 60.0 * (y - m)};
        cmsFloat2LabEncoded(out, &lab);
        return TRUE;
    };
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 4.3);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
    cmsStageSampleCLut16bit(table, toLab, nullptr, 0);
    // A table alone cannot be stored: identity curves on both sides of it.
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 4, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return savedProfile(profile);
}

// The profile cut into `count` APP2 payloads, numbered 1..count, listed in `order`.
inline std::vector<Bytes> iccMarkers(const Bytes& profile, int count, const std::vector<int>& order) {
    std::vector<Bytes> pieces;
    const std::size_t step = (profile.size() + count - 1) / count;
    for (int sequence : order) {
        Bytes payload = {'I',
                         'C',
                         'C',
                         '_',
                         'P',
                         'R',
                         'O',
                         'F',
                         'I',
                         'L',
                         'E',
                         0,
                         static_cast<std::uint8_t>(sequence),
                         static_cast<std::uint8_t>(count)};
        const std::size_t begin = (sequence - 1) * step;
        const std::size_t end = profile.size() < begin + step ? profile.size() : begin + step;
        payload.insert(payload.end(), profile.begin() + begin, profile.begin() + end);
        pieces.push_back(payload);
    }
    return pieces;
}

}  // namespace JpegWriter
