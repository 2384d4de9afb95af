// The work of each decoder at its worst, in nanoseconds per thing it counts:
// where the weights of InputBudget.h come from. Each row decodes a picture
// file made to cost the most of one kind of work, through a file as a skin's
// pictures are read, and prints the best time of a few runs divided by what
// the row counts.
//   uia_decode_work_benchmark

#include "vm/gp/FileStream.h"
#include "vm/gp/Text.h"
#include "vm/uia/Picture.h"

#include "CostlyPictures.h"
#include "JpegWriter.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using VM::UIA::Picture;
using Clock = std::chrono::steady_clock;

std::filesystem::path folder() {
    static const std::filesystem::path made = [] {
        std::filesystem::path path = std::filesystem::temp_directory_path() / "q7-decode-work";
        std::filesystem::create_directories(path);
        return path;
    }();
    return made;
}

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
    if (colourType == 3) {
        Bytes palette, alpha;
        for (int i = 0; i < 256; ++i) {
            palette.insert(palette.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
            alpha.push_back(static_cast<std::uint8_t>(i));
        }
        appendPngChunk(png, "PLTE", palette);
        appendPngChunk(png, "tRNS", alpha);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1);
    packed.resize(size);
    appendPngChunk(png, "IDAT", packed);
    appendPngChunk(png, "IEND", {});
    return png;
}

// The best of a few decodes, in seconds.
double bestDecode(const Bytes& bytes, bool& decoded) {
    const std::filesystem::path path = folder() / "picture";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    double best = 1e9, spent = 0;
    for (int run = 0; run < 3 || (spent < 1.0 && run < 20); ++run) {
        VM::GP::FileStream stream;
        stream.fileStorage().open(path.wstring(), VM::GP::IStorage::AccessRead, VM::GP::FileStorage::NoLock);
        stream.setByteOrder(VM::GP::Stream::NativeByteOrder);
        Picture picture;
        const auto start = Clock::now();
        decoded = picture.load(stream, 0, true);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, seconds);
        spent += seconds;
    }
    return best;
}

void row(const char* name, const Bytes& bytes, double counted, const char* what) {
    bool decoded = false;
    const double seconds = bestDecode(bytes, decoded);
    std::printf("%-52s %9zu bytes %s %8.1f ms  %8.2f ns per %s\n", name, bytes.size(), decoded ? "decoded" : "REFUSED",
                seconds * 1e3, seconds * 1e9 / counted, what);
}

}  // namespace

int main() {
#ifdef __OPTIMIZE__
    std::puts("optimized build");
#else
    std::puts("unoptimized build: these are not the product's figures");
#endif
    using namespace CostlyPictures;
    constexpr int kWidth = 2048, kHeight = 2048;
    const double blocks = (kWidth / 8) * (kHeight / 8);
    const double pixels = double{kWidth} * kHeight;

    std::puts("-- JPEG: blocks of each scan (progress monitor)");
    for (auto [name, scan] :
         {std::pair{"DC first", Scan::DcFirst}, std::pair{"AC first, end-of-band runs", Scan::AcFirstEndOfBands},
          std::pair{"AC refinement, end-of-band runs", Scan::AcRefineEndOfBands}}) {
        const int scans = 40;
        const Bytes one = greyProgressiveJpeg(kWidth, kHeight, {Scan::DcFirst});
        const Bytes many = greyProgressiveJpeg(kWidth, kHeight, std::vector<Scan>(scans, scan));
        bool decoded = false;
        const double base = bestDecode(one, decoded);
        const double all = bestDecode(many, decoded);
        std::printf("%-52s %9zu bytes %s %8.1f ms  %8.2f ns per block of a scan\n", name, many.size(),
                    decoded ? "decoded" : "REFUSED", all * 1e3, (all - base) * 1e9 / (blocks * (scans - 1)));
    }
    {
        // Every coefficient set once, then refined again and again: a correction bit each.
        const int scans = 10;
        std::vector<Scan> list = {Scan::DcFirst, Scan::AcFirstEveryCoefficient};
        const Bytes base = greyProgressiveJpeg(kWidth, kHeight, list);
        list.insert(list.end(), scans, Scan::AcRefineEndOfBands);
        const Bytes many = greyProgressiveJpeg(kWidth, kHeight, list);
        bool decoded = false;
        const double before = bestDecode(base, decoded);
        const double all = bestDecode(many, decoded);
        const double refineBytes = static_cast<double>(many.size() - base.size());
        std::printf("%-52s %9zu bytes %s %8.1f ms  %8.2f ns per byte of refinement (%.2f ns per block of a scan)\n",
                    "AC refinement of every coefficient", many.size(), decoded ? "decoded" : "REFUSED", all * 1e3,
                    (all - before) * 1e9 / refineBytes, (all - before) * 1e9 / (blocks * scans));
        std::printf("%-52s %9zu bytes %8.1f ms  %8.2f ns per byte\n", "AC first of every coefficient (and output)",
                    base.size(), before * 1e3, before * 1e9 / static_cast<double>(base.size()));
    }

    std::puts("-- JPEG: output pixels");
    {
        JpegWriter::Options options;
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
        noise.progressive = true;
        const Bytes progressive = JpegWriter::makeJpeg(JCS_YCbCr, {0, 0, 0}, {}, noise);
        row("noise, baseline (per byte)", baseline, static_cast<double>(baseline.size()), "byte");
        row("noise, baseline (per pixel)", baseline, pixels, "pixel");
        row("noise, progressive (per byte)", progressive, static_cast<double>(progressive.size()), "byte");
    }

    std::puts("-- PNG: pixels and rows of each pass");
    row("noise, 8-bit RGBA, Paeth", noisePng8(kWidth, kHeight, 6), pixels, "pixel");
    row("noise, 8-bit grey, Paeth", noisePng8(kWidth, kHeight, 0), pixels, "pixel");
    row("noise, 1-bit grey, Paeth", noisePng8(kWidth, kHeight, 0, 1), pixels, "pixel");
    row("noise, 1-bit palette with alpha, Paeth", noisePng8(kWidth, kHeight, 3, 1), pixels, "pixel");
    row("noise, 8-bit palette with alpha, Paeth", noisePng8(kWidth, kHeight, 3, 8), pixels, "pixel");
    row("noise, 16-bit RGBA, Paeth", noisePng(kWidth, kHeight, false), pixels, "pixel");
    row("noise, 16-bit RGBA, Paeth, interlaced", noisePng(kWidth, kHeight, true), pixels, "pixel");
    row("one column, interlaced", noisePng(1, 16384, true), 16384.0 * 7, "row of a pass");
    row("one column", noisePng(1, 16384, false), 16384.0, "row");

    std::puts("-- TGA: pixels");
    row("run-length, one pixel a packet", tgaOfSinglePixelPackets(kWidth, kHeight), pixels, "pixel");
    {
        Bytes raw = {0,  0,   2, 0, 0, 0, 0, 0, 0, 0, 0, 0, kWidth & 0xFF, kWidth >> 8, kHeight & 0xFF, kHeight >> 8,
                     32, 0x28};
        raw.resize(raw.size() + static_cast<std::size_t>(pixels) * 4, 0x80);
        row("uncompressed 32-bit", raw, pixels, "pixel");
        Bytes bottomUp = raw;
        bottomUp[17] = 0x08;
        row("uncompressed 32-bit, bottom up", bottomUp, pixels, "pixel");
    }

    std::puts("-- copies and patch masks: pixels made or looked at");
    Picture small;
    small.resize(kWidth / 2, kHeight / 2, true);
    small.fill(0x80808080u);
    Picture source;
    source.resize(kWidth, kHeight, true);
    source.fill(0);
    source.setHasAlpha(true);
    const auto timed = [](const char* name, double counted, const std::function<void()>& run) {
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            run();
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::printf("%-52s %8.1f ms  %8.2f ns per pixel\n", name, best * 1e3, best * 1e9 / counted);
    };
    timed("nearest copy x2", pixels, [&] { small.createScaled(2.0f, true); });
    timed("linear copy x2", pixels, [&] { small.createScaled(2.0f, false); });
    timed("nearest copy x0.5", pixels / 4, [&] { source.createScaled(0.5f, true); });
    timed("linear copy x0.5", pixels / 4, [&] { source.createScaled(0.5f, false); });
    source.setFixedTopBottom(true);
    source.setFixedLeftRight(true);
    source.setFixedTop(1);
    source.setFixedBottom(1);
    source.setFixedLeft(1);
    source.setFixedRight(1);
    timed("patch masks of a transparent picture", pixels, [&] { source.computePatchMasks(); });
    source.setFrameCount(kHeight / 4);
    timed("patch masks of 512 transparent frames", pixels, [&] { source.computePatchMasks(); });
    return 0;
}
