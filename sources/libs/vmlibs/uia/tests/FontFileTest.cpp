// A skin's font files against the skin's meter: the file's bytes charged
// before they are read, FreeType's own memory and the glyphs kept charged as
// they are held, the work charged before it is done; a refusal leaves nothing
// held. And a skin's font never runs its own instructions.

#include "vm/uia/FontFile.h"

#include "vm/uia/Font.h"
#include "vm/uia/InputBudget.h"

#include "DecodeTestSupport.h"
#include "FontTestSupport.h"
#include "TrueTypeTables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using DecodeTest::Bytes;
using FontTest::drawn;
using FontTest::sized;
using VM::UIA::Font;
using VM::UIA::FontDescription;
using VM::UIA::FontFile;
using VM::UIA::InputMeter;
namespace InputBudget = VM::UIA::InputBudget;

std::shared_ptr<InputMeter> meterOf(std::uint64_t memory, std::uint64_t work) {
    return std::make_shared<InputMeter>(memory, work);
}

struct Opened {
    std::shared_ptr<FontFile> file;
    FontFile::eOutcome outcome = FontFile::Made;
    std::int64_t readTo = 0;  // where the stream was left
};

Opened open(const Bytes& bytes, const std::shared_ptr<InputMeter>& meter) {
    Opened opened;
    DecodeTest::MemoryStream in(bytes);
    opened.file = FontFile::open(in.stream, meter, &opened.outcome);
    opened.readTo = in.storage.tell64();
    return opened;
}

TEST(SkinFontFile, ChargedBeforeItIsReadAndRefusedPastEitherTotal) {
    const Bytes font = DecodeTest::readTestFont();
    ASSERT_FALSE(font.empty()) << "font file missing: " << UIA_TEST_FONT;
    const std::uint64_t bytes = font.size();
    const std::uint64_t openWork = InputBudget::kFontFileWork + bytes * InputBudget::kFontFileByteWork;
    const struct {
        const char* name;
        std::uint64_t memory, work;
        FontFile::eOutcome outcome;
        bool read;
    } rows[] = {
        {"within both totals", InputBudget::kSkinMemoryBytes, InputBudget::kSkinWorkUnits, FontFile::Made, true},
        {"its bytes past the memory", bytes - 1, InputBudget::kSkinWorkUnits, FontFile::OverMemory, false},
        {"FreeType's memory past the memory", bytes + 4096, InputBudget::kSkinWorkUnits, FontFile::OverMemory, true},
        {"its work past the work", InputBudget::kSkinMemoryBytes, openWork - 1, FontFile::OverWork, false},
        {"no work left", InputBudget::kSkinMemoryBytes, 0, FontFile::OverWork, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto meter = meterOf(row.memory, row.work);
        Opened opened = open(font, meter);
        EXPECT_EQ(row.outcome, opened.outcome);
        EXPECT_EQ(row.outcome == FontFile::Made, opened.file != nullptr);
        EXPECT_EQ(row.read ? static_cast<std::int64_t>(bytes) : 0, opened.readTo);
        if (opened.file) {
            // The bytes and FreeType's face, which holds little more for a font read from memory.
            EXPECT_GE(meter->memoryHeld(), bytes);
            EXPECT_LT(meter->memoryHeld(), bytes + (1u << 20));
            EXPECT_EQ(openWork, meter->workDone());
        }
        opened.file.reset();
        EXPECT_EQ(0u, meter->memoryHeld());
    }
}

// Without a meter (the program's own files) nothing is charged and nothing refused.
TEST(SkinFontFile, TheProgramsOwnFileIsNotCharged) {
    Opened opened = open(DecodeTest::readTestFont(), nullptr);
    ASSERT_NE(nullptr, opened.file);
    EXPECT_EQ(nullptr, opened.file->meter());
    EXPECT_NE(nullptr, opened.file->renderCache(12, false));
}

// 4 MB of control values, which FreeType converts into each face it opens: a
// face per size would hold 8 MB each.
TEST(SkinFontFile, EverySizeIsASizeOfTheOneFace) {
    const Bytes font = TrueTypeTables::withControlValuesTo(DecodeTest::readTestFont(), InputBudget::kFontFileBytes);
    const auto meter = meterOf(InputBudget::kSkinMemoryBytes, InputBudget::kSkinWorkUnits);
    Opened opened = open(font, meter);
    ASSERT_NE(nullptr, opened.file);
    const std::uint64_t file = meter->memoryHeld();
    EXPECT_GT(file, 2 * font.size());
    std::vector<std::shared_ptr<VM::UIA::DETAIL::FTRenderCache>> sizes;
    for (int size = 0; size <= VM::UIA::FontEngine::kMaxPixelSize; ++size) {
        sizes.push_back(opened.file->renderCache(size, false));
        ASSERT_NE(nullptr, sizes.back()) << size;
    }
    const std::uint64_t perSize = (meter->memoryHeld() - file) / sizes.size();
    std::printf("the file %llu KB, each size %llu bytes more\n", static_cast<unsigned long long>(file >> 10),
                static_cast<unsigned long long>(perSize));
    EXPECT_LT(perSize, 4096u);
    sizes.clear();
    EXPECT_EQ(file, meter->memoryHeld());
}

// Glyph bitmaps of 512 px are about 100 KB each: a meter with room for the
// file, its size and a few glyphs refuses the rest, drawn as '?' or nothing.
TEST(SkinFontFile, GlyphsKeptAreChargedAndRefusedPastTheTotal) {
    const Bytes font = DecodeTest::readTestFont();
    const char* const text = "HOMBURG";
    const int wide = Font(open(font, nullptr).file, sized(512)).textWidth(text, -1);
    const struct {
        const char* name;
        std::uint64_t glyphMemory, glyphWork;
        bool narrower;
    } rows[] = {
        {"within both totals", 8u << 20, InputBudget::kSkinWorkUnits, false},
        {"glyphs past the memory", 200u << 10, InputBudget::kSkinWorkUnits, true},
        {"glyphs past the work", 8u << 20, 200'000, true},
        {"no work left for glyphs", 8u << 20, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // What the file and its size take, measured on a meter of their own.
        const auto probe = meterOf(InputBudget::kSkinMemoryBytes, InputBudget::kSkinWorkUnits);
        const Font measured(open(font, probe).file, sized(512));
        // Room for what FreeType's calls may take while the file opens, taken
        // back by a filler once it is open.
        constexpr std::uint64_t kOpening = 16u << 20;
        const auto meter = meterOf(probe->memoryHeld() + (64u << 10) + row.glyphMemory + kOpening,
                                   InputBudget::kFontFileWork + font.size() * InputBudget::kFontFileByteWork +
                                       InputBudget::kFontSizeWork + row.glyphWork);
        {
            const Font made(open(font, meter).file, sized(512));
            ASSERT_NE(nullptr, made.renderCache());
            const VM::UIA::MemoryCharge filler(meter, kOpening);
            ASSERT_TRUE(filler);
            const int width = made.textWidth(text, -1);
            EXPECT_EQ(row.narrower, width < wide) << width << " of " << wide;
            EXPECT_LE(meter->memoryHeld(), meter->memoryTotal());
            EXPECT_LE(meter->workDone(), meter->workTotal());
        }
        EXPECT_EQ(0u, meter->memoryHeld());
    }
}

// Hinting runs a font's own programs: the program's fonts keep it, a skin's
// fonts are drawn unhinted whatever the style asks, so a pre-program of half
// a million zone shifts (seconds at every size) never runs.
TEST(SkinFontFile, ASkinFontsOwnInstructionsNeverRun) {
    const Bytes font = DecodeTest::readTestFont();
    const Bytes slow = TrueTypeTables::withLongPreProgram(font, 6000);
    const auto skin = meterOf(InputBudget::kSkinMemoryBytes, InputBudget::kSkinWorkUnits);
    const struct {
        const char* name;
        const Bytes& bytes;
        std::shared_ptr<InputMeter> meter;
        bool hinted;
    } rows[] = {
        {"the program's font asking hinting", font, nullptr, true},
        {"a skin's font asking hinting", font, skin, false},
        {"a skin's font of a long pre-program asking hinting", slow, skin, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::shared_ptr<FontFile> file = open(row.bytes, row.meter).file;
        ASSERT_NE(nullptr, file);
        const auto start = std::chrono::steady_clock::now();
        for (int size : {12, 13}) {
            const Font unhinted(file, sized(size));
            const Font hinting(file, sized(size, FontDescription::Hinting));
            EXPECT_EQ(row.hinted, drawn(unhinted, "Marvolt") != drawn(hinting, "Marvolt")) << size;
            EXPECT_EQ(row.hinted, unhinted.renderCache() != hinting.renderCache()) << size;
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  InputBudget::kWindowSeconds);
    }
}

}  // namespace
