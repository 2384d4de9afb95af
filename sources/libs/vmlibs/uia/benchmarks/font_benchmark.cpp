// What preparing a skin's fonts costs, in nanoseconds, beside the work units
// InputBudget charges for it: a name looked up (its file opened for its
// identity), a file opened (read and its face made), a pixel size made, and
// glyphs loaded and rendered at several sizes. Not a test: run by hand under
// Wine to check the weights. Each time is the median of several runs.
//   uia_font_benchmark [FONT.ttf]      (default: Debian's DejaVuSans.ttf)
//   uia_font_benchmark --folders DIR   names looked up in folders of up to
//                                      300,000 empty files, and their listing,
// the folders made on the Linux side first, e.g. for n in 0 1000 10000 100000 300000:
//   mkdir -p DIR/$n && cd DIR/$n && touch present.txt && seq -f 'f%.0f' 1 $n | xargs -r touch

#include "CostliestUnit.h"
#include "TrueTypeTables.h"
#include "text/RasterWork.h"

#include "vm/gp/FileStorage.h"
#include "vm/gp/FileStream.h"
#include "vm/gp/MemoryStorage.h"
#include "vm/gp/Stream.h"
#include "vm/gp/Text.h"
#include "vm/uia/FontFile.h"
#include "vm/uia/FontEngine.h"
#include "vm/uia/InputBudget.h"

#include <boost/filesystem.hpp>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace VM;
using TrueTypeTables::Bytes;
namespace InputBudget = UIA::InputBudget;

// The median time of a run, in nanoseconds; `prepare` runs untimed before each.
double medianNanoseconds(int runs, const std::function<void()>& prepare, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A meter that refuses nothing: what each run was charged is read from it.
std::shared_ptr<UIA::InputMeter> meter;

CostliestUnit costliest;

std::shared_ptr<UIA::FontFile> openFromMemory(const Bytes& bytes) {
    GP::MemoryStorage storage;
    storage.attach(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    GP::Stream stream(&storage);
    return UIA::FontFile::open(stream, meter);
}

// Runs `run` several times, each after `prepare` and on a fresh meter, and
// prints its median time beside the work units it was charged, and their ratio.
void figure(const std::string& name, int runs, const std::function<void()>& prepare, const std::function<void()>& run) {
    std::uint64_t charged = 0;
    const double ns = medianNanoseconds(
        runs,
        [&] {
            meter = std::make_shared<UIA::InputMeter>(std::uint64_t{1} << 40, std::uint64_t{1} << 62, UINT64_MAX);
            prepare();
            charged = meter->workDone();
        },
        [&] {
            run();
            charged = meter->workDone() - charged;
        });
    std::printf("%-52s %12.0f ns %12llu units %8.3f ns a unit\n", name.c_str(), ns,
                static_cast<unsigned long long>(charged), costliest.add(name, ns, static_cast<double>(charged)));
}

// FreeType's smooth rasteriser alone, on outlines made for it, beside the
// bound a skin's glyph is charged on: its steps and walks, the units they are
// charged at InputBudget's weights, and the nanoseconds each unit took.
void rasteriserFigures(const Bytes& text) {
    const struct {
        const char* name;
        Bytes font;
        std::uint32_t character;
        std::vector<int> sizes;
    } shapes[] = {
        {"DejaVu Sans 'W'", text, 'W', {12, 48, 192, 512}},
        {"DejaVu Sans '@'", text, '@', {12, 48, 192, 512}},
        {"a serpentine of 500 edges of 64 pieces",
         TrueTypeTables::fontOfContour(TrueTypeTables::serpentine(500, 64)),
         'A',
         {12, 48, 192, 512}},
        {"a serpentine of 500 edges of 1 piece",
         TrueTypeTables::fontOfContour(TrueTypeTables::serpentine(500, 1)),
         'A',
         {48, 512}},
        {"a serpentine of 120 edges of 1 piece 64 apart",
         TrueTypeTables::fontOfContour(TrueTypeTables::serpentine(120, 1, 64)),
         'A',
         {512}},
        {"a serpentine of 16000 edges of 1 piece 1 apart",
         TrueTypeTables::fontOfContour(TrueTypeTables::serpentine(16000, 1, 1)),
         'A',
         {512}},
        {"a star of 30000 points", TrueTypeTables::fontOfManyPoints(30000), 'A', {12, 512}},
    };
    const FT_Library library = UIA::FontEngine::instance().library(nullptr).get();
    std::printf("\n%-52s %12s %12s %12s %12s %8s\n", "the smooth rasteriser alone", "time", "steps", "walks", "units",
                "ns/unit");
    for (const auto& shape : shapes) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library, shape.font.data(), static_cast<FT_Long>(shape.font.size()), 0, &face) != 0) {
            std::printf("%s: not a font\n", shape.name);
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, shape.character);
        for (int size : shape.sizes) {
            FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
            const auto load = [&] { FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP); };
            load();
            const UIA::DETAIL::RasterWork work = UIA::DETAIL::rasterWork(face->glyph->outline, ~0ull);
            const std::uint64_t units =
                work.steps * InputBudget::kFontRasterStepWork + work.walks * InputBudget::kFontRasterWalkWork;
            const double ns = medianNanoseconds(size >= 192 ? 3 : 9, load,
                                                [&] { FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL); });
            std::printf("%-44s %4d px %12.0f %12llu %12llu %12llu %8.3f\n", shape.name, size, ns,
                        static_cast<unsigned long long>(work.steps), static_cast<unsigned long long>(work.walks),
                        static_cast<unsigned long long>(units),
                        costliest.add(std::string(shape.name) + " rendered at " + std::to_string(size) + " px", ns,
                                      static_cast<double>(units)));
        }
        FT_Done_Face(face);
    }
}

// A name looked up as the toolkit does (its size asked, the file opened, its
// identity asked); true when it was found.
bool lookUp(const std::filesystem::path& spelling) {
    std::error_code error;
    [[maybe_unused]] const std::uintmax_t size = std::filesystem::file_size(spelling, error);
    GP::FileStorage storage;
    GP::FileIdentity identity;
    return storage.open(spelling.wstring(), GP::IStorage::AccessRead, GP::FileStorage::NoLock) &&
           storage.identity(identity);
}

// A missing name, and one found in another case, in folders of more and more
// empty files: Wine reads the whole folder to compare each name in any case;
// and a listing of the folder, per entry. The folders are made outside Wine,
// whose own making of each file reads the folder as well: in DIR, a folder
// for each count, named by it, holding present.txt and that many other files.
void folderFigures(const std::filesystem::path& folders) {
    std::printf("%9s %16s %16s %16s %16s\n", "files", "missing ns", "other case ns", "exact ns", "listing ns/entry");
    for (int count : {0, 1000, 10000, 100000, 300000}) {
        const std::filesystem::path folder = folders / std::to_string(count);
        if (!lookUp(folder / L"present.txt")) {
            std::printf("%9d no folder %s\n", count, folder.string().c_str());
            continue;
        }
        const int runs = count >= 100000 ? 5 : 21;
        const double missing = medianNanoseconds(
            runs, [] {}, [&] { lookUp(folder / L"missing.txt") && std::printf("found\n"); });
        const double otherCase = medianNanoseconds(
            runs, [] {}, [&] { lookUp(folder / L"PRESENT.TXT") || std::printf("not found\n"); });
        const double exact = medianNanoseconds(
            runs, [] {}, [&] { lookUp(folder / L"present.txt") || std::printf("not found\n"); });
        std::size_t listed = 0;
        const double listing = medianNanoseconds(
            5, [&] { listed = 0; },
            [&] {
                boost::system::error_code error;
                for (boost::filesystem::directory_iterator entry(folder.wstring(), error), end; !error && entry != end;
                     entry.increment(error))
                    ++listed;
            });
        std::printf("%9d %16.0f %16.0f %16.0f %16.1f\n", count, missing, otherCase, exact,
                    listing / static_cast<double>(std::max<std::size_t>(listed, 1)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--folders") {
        folderFigures(argv[2]);
        return 0;
    }
    const std::string path = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream in(path, std::ios::binary);
    const Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.empty()) {
        std::printf("cannot read %s\n", path.c_str());
        return 1;
    }
    std::printf("%-52s %15s %18s\n", "", "time", "charged");

    // A name looked up in a folder of the Windows side, as a skin's are: its
    // size asked, the file opened, its identity asked, closed; under its own
    // name, and under one that differs in the case of a letter beyond ASCII,
    // which Wine finds by reading the folder. Charged by the toolkit, not here:
    // its weight is printed. The folder holds the file alone: the toolkit
    // charges each other entry besides (--folders measures those).
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"q7-font-benchmark";
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / L"q7-f\u00F6nt-benchmark.ttf";
    std::ofstream(copy, std::ios::binary)
        .write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    const std::pair<const char*, std::filesystem::path> spellings[] = {
        {"a name looked up", copy},
        {"a name looked up in another case", folder / L"Q7-F\u00D6NT-BENCHMARK.TTF"},
    };
    for (const auto& [name, spelling] : spellings)
        figure(
            name, 51, [] {},
            [&spelling = spelling] {
                std::error_code error;
                if (std::filesystem::file_size(spelling, error) == 0)
                    std::printf("not found\n");
                GP::FileStorage storage;
                GP::FileIdentity identity;
                storage.open(spelling.wstring(), GP::IStorage::AccessRead, GP::FileStorage::NoLock);
                storage.identity(identity);
                meter->chargeWork(InputBudget::kSkinNameWork);
            });

    figure(
        "the file opened, read from disk", 9, [] {},
        [&copy] {
            GP::FileStream stream;
            stream.fileStorage().open(copy.wstring(), GP::IStorage::AccessRead, GP::FileStorage::NoLock);
            UIA::FontFile::open(stream, meter);
        });
    Bytes padded = font;
    padded.resize(InputBudget::kFontFileBytes - 64, 0);
    const std::pair<const char*, Bytes> files[] = {
        {"the file opened from memory", font},
        {"the file padded to 4 MB with zeros", padded},
        {"the file grown to 4 MB by control values",
         TrueTypeTables::withControlValuesTo(font, InputBudget::kFontFileBytes - 64)},
    };
    for (const auto& [name, bytes] : files)
        figure(
            name, 9, [] {}, [&bytes = bytes] { openFromMemory(bytes); });

    // Sizes, then glyphs at a few sizes: each run on a file of its own, so nothing is cached.
    std::shared_ptr<UIA::FontFile> file;
    figure(
        "200 pixel sizes", 5, [&] { file = openFromMemory(font); },
        [&file] {
            for (int size = 1; size <= 200; ++size)
                file->renderCache(size, false);
        });
    std::shared_ptr<UIA::DETAIL::FTRenderCache> cache;
    const auto glyphs = [&cache] {
        for (std::uint32_t c = 33; c < 127; ++c)
            cache->getGlyph(c);
    };
    for (int size : {8, 12, 24, 48, 96, 192, 384, 512})
        figure(
            "94 glyphs at " + std::to_string(size) + " px", 5,
            [&] { cache = openFromMemory(font)->renderCache(size, false); }, glyphs);
    // The outline's points: a glyph of many, at a size where its bitmap is
    // small; its 94 characters load it once.
    for (std::uint16_t points : {std::uint16_t{8}, std::uint16_t{30000}})
        figure(
            "one glyph of " + std::to_string(points) + " points at 12 px", 5,
            [&] { cache = openFromMemory(TrueTypeTables::fontOfManyPoints(points))->renderCache(12, false); }, glyphs);
    // A composite's parts, each read alone before the glyph loads: a tree
    // within the bounds, and ones refused at them.
    const std::pair<const char*, Bytes> trees[] = {
        {"'A' of 64 triangles side by side at 12 px", TrueTypeTables::fontOfWideComposite(64)},
        {"'A' of a chain 8 deep at 12 px", TrueTypeTables::fontOfNestedComposites(8, 1)},
        {"'A' of 62 triangles, two a level, at 12 px", TrueTypeTables::fontOfNestedComposites(5, 2)},
        {"'A' of 6400 parts, refused", TrueTypeTables::fontOfWideComposite(6400)},
        {"'A' of two empty parts a level 20 deep, refused", TrueTypeTables::fontOfNestedComposites(20, 2, {})},
    };
    for (const auto& [name, bytes] : trees)
        figure(
            name, 9, [&, &bytes = bytes] { cache = openFromMemory(bytes)->renderCache(12, false); },
            [&cache] { cache->getGlyph('A'); });
    rasteriserFigures(font);
    std::filesystem::remove_all(folder);
    costliest.print();
    return 0;
}
