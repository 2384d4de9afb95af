#pragma once
// Small JPEGs written with libjpeg, and ICC profiles cut into APP2 payloads:
// the inputs of the JPEG decoder tests and of the fuzz seeds.

#include "Noise.h"

#include <lcms2.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <cstdint>
#include <array>
#include <cstdlib>
#include <cstring>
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
    // Arithmetic instead of Huffman coding (SOF9, or SOF10 when progressive).
    bool arithmetic = false;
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
    cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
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

// A CMYK output profile whose device values go to Lab through a table of the
// given points along each ink: ink darkens, the balance of the inks tints.
inline Bytes cmykProfile(std::array<cmsUInt32Number, 4> points = {5, 5, 5, 5}) {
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
    cmsStage* table = cmsStageAllocCLut16bitGranular(nullptr, points.data(), 4, 3, nullptr);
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

inline void appendBigEndian(Bytes& out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void appendFloat(Bytes& out, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(out, bits, 4);
}

inline std::uint32_t bigEndian32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// The profile with one more tag, whose bytes (its type first) go at the end.
inline Bytes withTag(const Bytes& profile, const char* name, const Bytes& data) {
    const std::uint32_t count = bigEndian32(profile, 128);
    const std::size_t tableEnd = 132 + 12 * std::size_t{count};
    Bytes out(profile.begin(), profile.begin() + 128);
    appendBigEndian(out, count + 1, 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 132 + 12 * std::size_t{i};
        out.insert(out.end(), profile.begin() + entry, profile.begin() + entry + 4);
        appendBigEndian(out, bigEndian32(profile, entry + 4) + 12, 4);
        appendBigEndian(out, bigEndian32(profile, entry + 8), 4);
    }
    const std::size_t dataAt = (profile.size() + 12 + 3) / 4 * 4;
    out.insert(out.end(), name, name + 4);
    appendBigEndian(out, static_cast<std::uint32_t>(dataAt), 4);
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), profile.begin() + tableEnd, profile.end());
    out.resize(dataAt, 0);
    out.insert(out.end(), data.begin(), data.end());
    const auto size = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    return out;
}

// A multi-process-element pipeline from 4 channels to 3 of `stages` float
// tables, a first one from the inks and then one of 3 channels that every
// later stage shares: each stage costs 8 bytes of the tag.
inline Bytes pipelineTag(std::uint32_t stages) {
    const auto table = [](std::uint16_t in) {
        Bytes element = {'c', 'l', 'u', 't', 0, 0, 0, 0};
        appendBigEndian(element, in, 2);
        appendBigEndian(element, 3, 2);
        for (int i = 0; i < 16; ++i)
            element.push_back(i < in ? 2 : 0);
        // Each corner maps to its first three coordinates, less of each for the fourth.
        for (int corner = 0; corner < (1 << in); ++corner)
            for (int out = 0; out < 3; ++out)
                appendFloat(element, ((corner >> (in - 1 - out)) & 1) * (in == 4 && (corner & 1) ? 0.5f : 1.0f));
        return element;
    };
    const Bytes first = table(4), shared = table(3);
    Bytes tag = {'m', 'p', 'e', 't', 0, 0, 0, 0};
    appendBigEndian(tag, 4, 2);
    appendBigEndian(tag, 3, 2);
    appendBigEndian(tag, stages, 4);
    const std::uint32_t firstAt = 16 + 8 * stages, sharedAt = firstAt + static_cast<std::uint32_t>(first.size());
    for (std::uint32_t i = 0; i < stages; ++i) {
        appendBigEndian(tag, i == 0 ? firstAt : sharedAt, 4);
        appendBigEndian(tag, static_cast<std::uint32_t>(i == 0 ? first.size() : shared.size()), 4);
    }
    tag.insert(tag.end(), first.begin(), first.end());
    tag.insert(tag.end(), shared.begin(), shared.end());
    return tag;
}

// A lut16 table from `inks` inks to `outputs` channels (Lab by default) whose
// header declares `points` a side while the tag holds `bytes` of table.
inline Bytes lut16Tag(std::uint8_t points, std::size_t bytes, std::uint8_t inks = 4, std::uint8_t outputs = 3) {
    Bytes tag = {'m', 'f', 't', '2', 0, 0, 0, 0, inks, outputs, points, 0};
    for (int i = 0; i < 9; ++i)
        appendBigEndian(tag, i % 4 == 0 ? 0x10000u : 0u, 4);
    appendBigEndian(tag, 2, 2);
    appendBigEndian(tag, 2, 2);
    tag.resize(tag.size() + bytes, 0x40);
    return tag;
}

// A CMYK output profile to Lab with no table yet, only its white point.
inline Bytes cmykProfileWithoutTable() {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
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
