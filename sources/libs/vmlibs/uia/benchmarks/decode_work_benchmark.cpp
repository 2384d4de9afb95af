// The work of each decoder at its worst, in nanoseconds per thing it counts:
// where the weights of InputBudget.h come from. Each row decodes a picture
// file made to cost the most of one kind of work, through a file as a skin's
// pictures are read, and prints the best time of a few runs divided by what
// the row counts, and by the work units a skin's picture is charged for it.
//   uia_decode_work_benchmark

#include "vm/gp/FileStream.h"
#include "vm/gp/Text.h"
#include "vm/uia/Picture.h"

#include "CostliestUnit.h"
#include "CostlyPictures.h"
#include "JpegWriter.h"

#include <lcms2_plugin.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using VM::UIA::Picture;
using Clock = std::chrono::steady_clock;

// Collects the highest nanoseconds a work unit over every row; main prints it at the end.
CostliestUnit costliest;

// Each of the three limits is the largest uint64_t, so no decode is refused for its budget and the
// meter only counts what it was charged.
std::shared_ptr<VM::UIA::InputMeter> unlimitedMeter() {
    const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
    return std::make_shared<VM::UIA::InputMeter>(all, all, all);
}

std::filesystem::path folder() {
    // Made once, on the first call, and shared by every picture bestDecode writes; nothing removes
    // it at exit.
    static const std::filesystem::path made = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "q7-decode-work";
        std::filesystem::create_directories(path);
        return path;
    }();
    return made;
}

// A PNG of random samples, each row led by filter byte 4 (Paeth in the PNG standard) and
// compressed at zlib level 1. Colour type 6 gives 4 channels, 2 gives 3, any other 1. A row holds
// width × channels × depth bits rounded up to whole bytes: 2048 one-bit grey samples make 256
// bytes, 2048 eight-bit RGBA pixels 8192.
Bytes noisePng8(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, std::uint8_t depth = 8) {
    using namespace HostilePictures;
    const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
    TestNoise::Noise noise;
    Bytes raw;
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(4);
        for (std::uint64_t i = 0; i < (std::uint64_t{width} * channels * depth + 7) / 8; ++i)
            raw.push_back(noise.next() & 0x0F);
    }
    Bytes png = pngSignature();
    appendPngChunk(png, "IHDR", pngHeader(width, height, depth, colourType));
    // Colour type 3 takes a palette of 256 entries and an alpha for each in tRNS, so every 8-bit
    // index names an entry and every pixel carries transparency.
    if (colourType == 3) {
        Bytes palette, alpha;
        for (int i = 0; i < 256; ++i) {
            palette.insert(palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
            alpha.push_back(static_cast<std::uint8_t>(i));
        }
        appendPngChunk(png, "PLTE", palette);
        appendPngChunk(png, "tRNS", alpha);
    }
    // compressBound is the most deflate can produce for this input, so the buffer is big enough;
    // the resize then trims it to what compress2 wrote.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1);
    packed.resize(size);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", {});
    return png;
}

// The best of a few decodes, in seconds, each charged as a skin's picture to
// a meter that refuses nothing; `units`, what one was charged.
double bestDecode(const Bytes& bytes, bool& decoded, double& units) {
    // Every call writes the same file, replacing the previous picture.
    const std::filesystem::path path = folder() / "picture";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    double best = 1e9, spent = 0;
    // At least 3 runs, then more while the runs so far total under a second, up to 20: a 0.25 s
    // decode runs 4 times, a 2 s one 3 times.
    for (int run = 0; run < 3 || (spent < 1.0 && run < 20); ++run) {
        // A fresh stream, picture and meter each run, so nothing carries over from the last decode
        // and the meter holds only this run's charge.
        VM::GP::FileStream stream;
        stream.fileStorage().open(path.wstring(), VM::GP::IStorage::AccessRead, VM::GP::FileStorage::NoLock);
        stream.setByteOrder(VM::GP::Stream::NativeByteOrder);
        Picture picture;
        const auto meter = unlimitedMeter();
        picture.setBudget({meter});
        // Only the load is timed; opening the file and setting the budget are not.
        const auto start = Clock::now();
        decoded = picture.load(stream, 0, true);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, seconds);
        spent += seconds;
        // decoded and units are overwritten each run, so the caller gets those of the last run.
        units = static_cast<double>(meter->workDone());
    }
    return best;
}

// Little CMS's memory in a context of its own: what is held, and the most held at once.
struct Held {
    // Rises on each allocation and falls on each free; most keeps its peak.
    std::size_t now = 0;
    std::size_t most = 0;
};

// Puts a 16-byte header before each block recording its size, so heldFree can subtract it without
// being passed a size. A context without user data records 0, so that block's later free changes
// no count.
void* heldMalloc(cmsContext context, cmsUInt32Number size) {
    auto* held = static_cast<Held*>(cmsGetContextUserData(context));
    auto* block = static_cast<std::size_t*>(std::malloc(size + 16));
    if (!block)
        return nullptr;
    *block = held ? size : 0;
    if (held) {
        held->now += size;
        held->most = std::max(held->most, held->now);
    }
    return reinterpret_cast<char*>(block) + 16;
}

// Steps back 16 bytes to the header to find both the block malloc returned and the size recorded
// there.
void heldFree(cmsContext context, void* pointer) {
    if (!pointer)
        return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - 16);
    if (auto* held = static_cast<Held*>(cmsGetContextUserData(context)))
        held->now -= *block;
    std::free(block);
}

// Allocates anew, copies the smaller of the recorded old size and the new size, then frees the old
// block, so Held sees one allocation and one free; when the allocation fails the old block is left
// as it was and null is returned.
void* heldRealloc(cmsContext context, void* pointer, cmsUInt32Number size) {
    void* grown = heldMalloc(context, size);
    if (grown && pointer) {
        const std::size_t old = *reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - 16);
        std::memcpy(grown, pointer, std::min<std::size_t>(old, size));
        heldFree(context, pointer);
    }
    return grown;
}

// What a skin picture's transform costs to build: the profile opened, sRGB
// made and the transform to it built (as the JPEG decoder does), in a fresh
// context each time; the best of a few, and the most memory held.
void transformRow(const char* name, const Bytes& profile, cmsUInt32Number format) {
    // Only malloc, free and realloc are given; the trailing null entries leave the other memory
    // functions unset.
    cmsPluginMemHandler plugin = {{cmsPluginMagicNumber, LCMS_VERSION, cmsPluginMemHandlerSig, nullptr},
                                  heldMalloc,
                                  heldFree,
                                  heldRealloc,
                                  nullptr,
                                  nullptr,
                                  nullptr};
    double best = 1e9;
    std::size_t most = 0;
    bool built = false;
    // Five runs, each with its own Held and context, so each count starts at zero and held.most is
    // that run's peak.
    for (int run = 0; run < 5; ++run) {
        Held held;
        cmsContext context = cmsCreateContext(&plugin, &held);
        // The time covers opening the profile, making sRGB, building the transform and freeing all
        // three, but not creating or deleting the context.
        const auto start = Clock::now();
        cmsHPROFILE in =
            cmsOpenProfileFromMemTHR(context, profile.data(), static_cast<cmsUInt32Number>(profile.size()));
        cmsHPROFILE out = cmsCreate_sRGBProfileTHR(context);
        cmsHTRANSFORM transform =
            in && out ? cmsCreateTransformTHR(context, in, format, out, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0) : nullptr;
        // Only the last run decides whether the row prints built or FAILED.
        built = transform != nullptr;
        if (transform)
            cmsDeleteTransform(transform);
        if (in)
            cmsCloseProfile(in);
        if (out)
            cmsCloseProfile(out);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        most = std::max(most, held.most);
        cmsDeleteContext(context);
    }
    // No meter runs here, so the best time in nanoseconds is divided by kIccTransformWork, the
    // fixed units a transform is charged.
    const double perUnit =
        costliest.add(name, best * 1e9, static_cast<double>(VM::UIA::InputBudget::kIccTransformWork));
    std::printf("%-52s %9zu bytes %s %8.2f ms  %8zu bytes held at most  %6.3f ns a unit\n", name, profile.size(),
                built ? "built  " : "FAILED ", best * 1e3, most, perUnit);
}

// A version 2 profile from `space` to Lab through a lut16 table of `points` a side.
Bytes lut16Profile(cmsColorSpaceSignature space, cmsUInt32Number channels, cmsUInt32Number points) {
    // The profile goes from `space` into Lab through identity curves, a table of points to the
    // power channels grid entries, and identity curves again: 21 a side over 3 channels is 9261
    // entries, 10 a side over 4 is 10000.
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    // Version 2 is what makes the A-to-B tag a lut16 table rather than the version 4 lutAtoB form.
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, space);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, channels, 3);
    cmsStage* table = cmsStageAllocCLut16bit(nullptr, points, channels, 3, nullptr);
    // Fills every grid point from its inputs: L falls as the first channel rises, while a and b
    // move about 32768 by an eighth of the second and third; all-zero input gives 65535, 32768,
    // 32768.
    cmsStageSampleCLut16bit(
        table,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void*) -> cmsInt32Number {
            out[0] = static_cast<cmsUInt16Number>(65535 - in[0] / 2);
            out[1] = static_cast<cmsUInt16Number>(32768 + (in[1] >> 3));
            out[2] = static_cast<cmsUInt16Number>(32768 - (in[2] >> 3));
            return TRUE;
        },
        nullptr, 0);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, channels, nullptr));
    cmsPipelineInsertStage(pipeline, cmsAT_END, table);
    cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
    cmsPipelineFree(pipeline);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return JpegWriter::savedProfile(profile);
}

// An RGB profile of sRGB's primaries whose curves are tables of 4096 entries.
Bytes tabulatedRgbProfile() {
    cmsCIExyY white;
    // A 6504 K daylight white, with sRGB's primaries.
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    std::vector<cmsUInt16Number> values(4096);
    // Each entry is its position in 0..1 squared, times 65535: entry 2048 is 65535 × 0.5001² ≈
    // 16391.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<cmsUInt16Number>(65535.0 * (i / 4095.0) * (i / 4095.0));
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, 4096, values.data());
    // One curve serves all three channels and is freed once the profile is made.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return JpegWriter::savedProfile(profile);
}

// Decodes `bytes` as a skin's picture, gives the best time and its units to costliest, and prints
// the time per `counted` thing named `what`; a pixel of 2048 × 2048 is 1 of 4,194,304.
void row(const char* name, const Bytes& bytes, double counted, const char* what) {
    bool decoded = false;
    double units = 0;
    const double seconds = bestDecode(bytes, decoded, units);
    const double perUnit = costliest.add(name, seconds * 1e9, units);
    std::printf("%-52s %9zu bytes %s %8.1f ms  %8.2f ns per %s  %6.3f ns a unit\n", name, bytes.size(),
                decoded ? "decoded" : "REFUSED", seconds * 1e3, seconds * 1e9 / counted, what, perUnit);
}

}  // namespace

int main() {
#ifdef __OPTIMIZE__
    // GCC and Clang define __OPTIMIZE__ when optimising; without it the figures still print, under
    // a warning line.
    std::puts("optimized build");
#else
    std::puts("unoptimized build: these are not the product's figures");
#endif
    using namespace CostlyPictures;
    constexpr int kWidth = 2048, kHeight = 2048;
    // A 2048 × 2048 picture holds 256 × 256 = 65,536 blocks of 8 × 8 and 4,194,304 pixels.
    const double blocks = (kWidth / 8) * (kHeight / 8);
    const double pixels = double{kWidth} * kHeight;

    std::puts("-- JPEG: blocks of each scan (progress monitor)");
    for (auto [name, scan] :
         {std::pair{"DC first", Scan::DcFirst}, std::pair{"AC first, end-of-band runs", Scan::AcFirstEndOfBands},
          std::pair{"AC refinement, end-of-band runs", Scan::AcRefineEndOfBands}}) {
        const int scans = 40;
        // The one-scan decode is subtracted: the per-block figure is (time of 40 scans − time of
        // one) / (65,536 × 39 = 2,555,904).
        const Bytes one = greyProgressiveJpeg(kWidth, kHeight, {Scan::DcFirst});
        const Bytes many = greyProgressiveJpeg(kWidth, kHeight, std::vector<Scan>(scans, scan));
        bool decoded = false;
        double units = 0;
        const double base = bestDecode(one, decoded, units);
        const double all = bestDecode(many, decoded, units);
        // The unit figure uses the whole 40-scan time and its units, not the difference.
        const double perUnit = costliest.add(name, all * 1e9, units);
        std::printf("%-52s %9zu bytes %s %8.1f ms  %8.2f ns per block of a scan  %6.3f ns a unit\n", name, many.size(),
                    decoded ? "decoded" : "REFUSED", all * 1e3, (all - base) * 1e9 / (blocks * (scans - 1)), perUnit);
    }
    {
        // Every coefficient set once, then refined again and again: a correction bit each.
        const int scans = 10;
        // base sets every coefficient once; many adds ten refinement scans, so the size difference
        // is the refinement's bytes, and the time difference over 65,536 × 10 = 655,360 is per
        // block of a refinement scan.
        std::vector<Scan> list = {Scan::DcFirst, Scan::AcFirstEveryCoefficient};
        const Bytes base = greyProgressiveJpeg(kWidth, kHeight, list);
        list.insert(list.end(), scans, Scan::AcRefineEndOfBands);
        const Bytes many = greyProgressiveJpeg(kWidth, kHeight, list);
        bool decoded = false;
        double baseUnits = 0, units = 0;
        const double before = bestDecode(base, decoded, baseUnits);
        const double all = bestDecode(many, decoded, units);
        const double refineBytes = static_cast<double>(many.size() - base.size());
        const char* const refined = "AC refinement of every coefficient";
        const char* const first = "AC first of every coefficient (and output)";
        std::printf(
            "%-52s %9zu bytes %s %8.1f ms  %8.2f ns per byte of refinement (%.2f ns per block of a scan)  %6.3f ns a "
            "unit\n",
            refined, many.size(), decoded ? "decoded" : "REFUSED", all * 1e3, (all - before) * 1e9 / refineBytes,
            (all - before) * 1e9 / (blocks * scans), costliest.add(refined, all * 1e9, units));
        // The base picture gets a row of its own, its time divided by the bytes of the whole file.
        std::printf("%-52s %9zu bytes %8.1f ms  %8.2f ns per byte  %6.3f ns a unit\n", first, base.size(), before * 1e3,
                    before * 1e9 / static_cast<double>(base.size()), costliest.add(first, before * 1e9, baseUnits));
    }

    std::puts("-- JPEG: output pixels");
    {
        JpegWriter::Options options;
        // Each flat picture is a single colour at quality 100 and 2048 × 2048, counted per output
        // pixel.
        options.quality = 100;
        options.width = kWidth;
        options.height = kHeight;
        row("flat YCbCr, baseline", JpegWriter::makeJpeg(JCS_YCbCr, {200, 40, 90}, {}, options), pixels, "pixel");
        row("flat RGB with a profile",
            JpegWriter::makeJpeg(JCS_RGB, {200, 40, 90}, JpegWriter::iccMarkers(JpegWriter::linearRgbProfile(), 1, {1}),
                                 options),
            pixels, "pixel");
        row("flat CMYK with a profile",
            JpegWriter::makeJpeg(JCS_CMYK, {10, 20, 30, 40}, JpegWriter::iccMarkers(JpegWriter::cmykProfile(), 1, {1}),
                                 options),
            pixels, "pixel");
        row("flat CMYK without a profile", JpegWriter::makeJpeg(JCS_CMYK, {10, 20, 30, 40}, {}, options), pixels,
            "pixel");
    }

    {
        JpegWriter::Options noise;
        noise.width = kWidth;
        noise.height = kHeight;
        noise.noise = true;
        const Bytes baseline = JpegWriter::makeJpeg(JCS_YCbCr, {0, 0, 0}, {}, noise);
        // Only progressive differs between the two noise files; the rest of the options are
        // shared.
        noise.progressive = true;
        const Bytes progressive = JpegWriter::makeJpeg(JCS_YCbCr, {0, 0, 0}, {}, noise);
        // The baseline file appears twice, per byte and per pixel, giving two ratios of the same
        // decode time.
        row("noise, baseline (per byte)", baseline, static_cast<double>(baseline.size()), "byte");
        row("noise, baseline (per pixel)", baseline, pixels, "pixel");
        row("noise, progressive (per byte)", progressive, static_cast<double>(progressive.size()), "byte");
    }

    std::puts("-- JPEG: building a skin picture's colour transform, of each kind a skin may carry");
    // Each profile gets the input layout of its colour space: RGB ones 8-bit RGB, CMYK ones Little
    // CMS's reversed 8-bit CMYK.
    transformRow("RGB, matrix and curves of 1 parameter", JpegWriter::linearRgbProfile(), TYPE_RGB_8);
    transformRow("RGB, matrix and curves of 4096 entries", tabulatedRgbProfile(), TYPE_RGB_8);
    transformRow("RGB, lut16 of 21 points a side", lut16Profile(cmsSigRgbData, 3, 21), TYPE_RGB_8);
    transformRow("CMYK, lutAtoB of 5 points a side", JpegWriter::cmykProfile(), TYPE_CMYK_8_REV);
    transformRow("CMYK, lutAtoB of 10 points a side", JpegWriter::cmykProfile({10, 10, 10, 10}), TYPE_CMYK_8_REV);
    transformRow("CMYK, lutAtoB of 33 x 2 x 2 x 2 points", JpegWriter::cmykProfile({33, 2, 2, 2}), TYPE_CMYK_8_REV);
    transformRow("CMYK, lut16 of 10 points a side", lut16Profile(cmsSigCmykData, 4, 10), TYPE_CMYK_8_REV);

    std::puts("-- PNG: chunks walked");
    row("2,500,000 empty chunks", HostilePictures::pngWithChunks(2'500'000, "tEXt", false), 2.5e6, "chunk");
    row("250,000 chunks of 100 bytes", HostilePictures::pngWithChunks(250'000, "tEXt", false, 100), 2.5e5, "chunk");
    // 16u << 20 is 16,777,216 bytes of chunk data.
    row("one chunk of 16 MB (per byte)", HostilePictures::pngWithChunks(1, "tEXt", false, 16u << 20), 16.0 * (1 << 20),
        "byte");

    std::puts("-- PNG: compressed image data, each byte inflated (the image data of 16 x 16 zeros after the blocks)");
    for (auto [name, kind, count] :
         {std::tuple{"empty dynamic blocks, full code tables", EmptyBlock::DynamicFullCodes, 280'000},
          std::tuple{"empty dynamic blocks, one code of one bit", EmptyBlock::DynamicOneCode, 700'000},
          std::tuple{"empty fixed blocks", EmptyBlock::Fixed, 6'400'000},
          std::tuple{"empty stored blocks", EmptyBlock::Stored, 1'600'000}}) {
        // Each kind has its own block count; every row is counted per byte of the whole file.
        const Bytes png = pngOfEmptyBlocks(kind, static_cast<std::size_t>(count));
        row(name, png, static_cast<double>(png.size()), "compressed byte");
    }
    {
        // Grey noise at depth 8, counted per compressed byte of the whole file.
        const Bytes noise = noisePng8(kWidth, kHeight, 0);
        row("noise, 8-bit grey, Paeth (per compressed byte)", noise, static_cast<double>(noise.size()),
            "compressed byte");
    }

    std::puts("-- PNG: pixels and rows of each pass");
    row("noise, 8-bit RGBA, Paeth", noisePng8(kWidth, kHeight, 6), pixels, "pixel");
    row("noise, 8-bit grey, Paeth", noisePng8(kWidth, kHeight, 0), pixels, "pixel");
    row("noise, 1-bit grey, Paeth", noisePng8(kWidth, kHeight, 0, 1), pixels, "pixel");
    row("noise, 1-bit palette with alpha, Paeth", noisePng8(kWidth, kHeight, 3, 1), pixels, "pixel");
    row("noise, 8-bit palette with alpha, Paeth", noisePng8(kWidth, kHeight, 3, 8), pixels, "pixel");
    row("noise, 16-bit RGBA, Paeth", noisePng(kWidth, kHeight, false), pixels, "pixel");
    row("noise, 16-bit RGBA, Paeth, interlaced", noisePng(kWidth, kHeight, true), pixels, "pixel");
    // Counted as the 7 Adam7 passes of 16384 rows each, whatever rows each pass really holds at
    // width 1.
    row("one column, interlaced", noisePng(1, 16384, true), 16384.0 * 7, "row of a pass");
    row("one column", noisePng(1, 16384, false), 16384.0, "row");

    std::puts("-- TGA: pixels");
    row("run-length, one pixel a packet", tgaOfSinglePixelPackets(kWidth, kHeight), pixels, "pixel");
    {
        // An 18-byte TGA header: image type 2 (uncompressed true colour), width and height
        // little-endian (2048 gives 0x00, 0x08), 32 bits a pixel, and descriptor 0x28, that is 8
        // alpha bits and the top-left origin bit.
        Bytes raw = {0,  0,   2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kWidth & 0xFF, kWidth >> 8, kHeight & 0xFF, kHeight >> 8,
                     32, 0x28};
        // Every pixel byte after the header is 0x80.
        raw.resize(raw.size() + static_cast<std::size_t>(pixels) * 4, 0x80);
        row("uncompressed 32-bit", raw, pixels, "pixel");
        Bytes bottomUp = raw;
        // Clearing the 0x20 origin bit of the descriptor puts the first row at the bottom.
        bottomUp[17] = 0x08;
        row("uncompressed 32-bit, bottom up", bottomUp, pixels, "pixel");
    }

    std::puts("-- copies and patch masks: pixels made or looked at");
    // One meter serves the setup and every timed run; timed reads the difference around each run.
    const auto meter = unlimitedMeter();
    Picture small;
    small.setBudget({meter});
    // small is 1024 × 1024, so doubling it makes 2048 × 2048 pixels; halving the 2048 × 2048
    // source makes a quarter of that, hence pixels / 4.
    small.resize(kWidth / 2, kHeight / 2, true);
    small.fill(0x80808080u);
    Picture source;
    source.setBudget({meter});
    source.resize(kWidth, kHeight, true);
    source.fill(0);
    source.setHasAlpha(true);
    // Best of 5 runs; units is the charge of the last run, read as the meter's change across it.
    const auto timed = [&meter](const char* name, double counted, const std::function<void()>& run) {
        double best = 1e9, units = 0;
        for (int i = 0; i < 5; ++i) {
            const std::uint64_t before = meter->workDone();
            const auto start = Clock::now();
            run();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
            units = static_cast<double>(meter->workDone() - before);
        }
        std::printf("%-52s %8.1f ms  %8.2f ns per pixel  %6.3f ns a unit\n", name, best * 1e3, best * 1e9 / counted,
                    costliest.add(name, best * 1e9, units));
    };
    timed("nearest copy x2", pixels, [&] { small.createScaled(2.0f, true); });
    timed("linear copy x2", pixels, [&] { small.createScaled(2.0f, false); });
    timed("nearest copy x0.5", pixels / 4, [&] { source.createScaled(0.5f, true); });
    timed("linear copy x0.5", pixels / 4, [&] { source.createScaled(0.5f, false); });
    // Fixed margins of one pixel on every side are set before the masks are computed.
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    source.setFixedTop(1);
    source.setFixedBottom(1);
    source.setFixedLeft(1);
    source.setFixedRight(1);
    timed("patch masks of a transparent picture", pixels, [&] { source.computePatchMasks(); });
    // kHeight / 4 gives 512 frames; the row still counts all 4,194,304 pixels.
    source.setFrameCount(kHeight / 4);
    timed("patch masks of 512 transparent frames", pixels, [&] { source.computePatchMasks(); });
    // Printed last, so it weighs every row above.
    costliest.print();
    return 0;
}
