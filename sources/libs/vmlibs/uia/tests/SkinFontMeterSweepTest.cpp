// FreeType is never refused memory inside one of its calls: a call starts only
// when the skin's meter has room for what it may take. A font opened, sized
// and drawn under every memory total from nothing to enough either draws as
// it does without a limit or is refused before a call: never "not a font",
// never a crash, the meter never holding more than its total, and back at
// zero once everything is let go. A file of another format is refused as
// such, or for its bytes, at every total.

#include "vm/uia/Font.h"

#include "vm/uia/FontFile.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/Picture.h"

#include "DecodeTestSupport.h"
#include "TrueTypeTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using DecodeTest::Bytes;
using VM::GP::Rect;
using VM::UIA::Font;
using VM::UIA::FontDescription;
using VM::UIA::FontFile;
using VM::UIA::InputMeter;
using VM::UIA::Picture;
using VM::UIA::TextAlignment;
namespace InputBudget = VM::UIA::InputBudget;

const char* const kText = "Marvolt Q7 AAB";

struct Drawing {
    FontFile::eOutcome opened = FontFile::Made;
    FontFile::eOutcome sized = FontFile::Made;
    std::vector<std::uint32_t> pixels;
    std::uint64_t peak = 0;  // held with everything alive
};

Drawing drawOnce(const Bytes& bytes, const std::shared_ptr<InputMeter>& meter) {
    Drawing result;
    DecodeTest::MemoryStream in(bytes);
    std::shared_ptr<FontFile> file = FontFile::open(in.stream, meter, &result.opened);
    if (!file)
        return result;
    FontDescription description;
    description.size = 40;
    const Font font(file, description, &result.sized);
    Picture picture;
    picture.resize(400, 60, true);
    picture.fill(0);
    font.drawText(picture, Rect{0, 0, 400, 60}, kText, -1, 0xFF000000u, TextAlignment::Left | TextAlignment::Top, 0);
    result.pixels.assign(picture.pixels(), picture.pixels() + 400 * 60);
    result.peak = meter->memoryHeld();
    return result;
}

TEST(SkinFontMeterSweep, EveryMemoryTotalDrawsOrRefusesAndBalances) {
    const Bytes dejaVu = DecodeTest::readTestFont();
    ASSERT_FALSE(dejaVu.empty()) << "font file missing: " << UIA_TEST_FONT;
    // 'A' of 62 triangles two copies a level, 'B' of 64 side by side.
    std::vector<Bytes> glyphs = {TrueTypeTables::triangleGlyph()};
    for (std::uint16_t level = 1; level <= 5; ++level)
        glyphs.push_back(TrueTypeTables::compositeGlyph(level, 2));
    glyphs.push_back(TrueTypeTables::compositeGlyph(1, 64));
    const Bytes composites = TrueTypeTables::fontOfGlyphs(glyphs, {6, 7}, {3, 1, 64, 5});
    const Bytes woff = TrueTypeTables::woffOf(dejaVu);
    const Bytes cff = TrueTypeTables::cffFont();
    // What a part may take is read from its own header, never from 'maxp'.
    const Bytes maxpUnderstated = TrueTypeTables::fontOfManyPoints(32000, 1);
    // 'A' lists 6400 parts, which FreeType reads into an array before the tree is refused.
    const Bytes wide =
        TrueTypeTables::fontOfGlyphs({TrueTypeTables::triangleGlyph(), TrueTypeTables::compositeGlyph(1, 6400)}, {2},
                                     {3, 1, 1, 1}, TrueTypeTables::Offsets::Short);
    const struct {
        const char* name;
        const Bytes& font;
        std::uint64_t step;
        FontFile::eOutcome whole;  // the file's outcome with room enough
    } rows[] = {
        {"a TrueType text face", dejaVu, 1024, FontFile::Made},
        {"a face of composites", composites, 16, FontFile::Made},
        {"a glyph of 32000 points, 'maxp' of 1", maxpUnderstated, 16 << 10, FontFile::Made},
        {"a composite of 6400 parts, short offsets", wide, 16 << 10, FontFile::Made},
        // Never "not a font" because FreeType was refused its inflation.
        {"a WOFF font", woff, 1024, FontFile::NotTrueType},
        {"an OpenType CFF font", cff, 8, FontFile::NotTrueType},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Drawing unlimited =
            drawOnce(row.font, std::make_shared<InputMeter>(InputBudget::kSkinMemoryBytes, ~0ull));
        ASSERT_EQ(row.whole, unlimited.opened);
        ASSERT_EQ(FontFile::Made, unlimited.sized);
        int refused = 0, whole = 0;
        // Up to the total where it first ends as with no limit, and 63 steps more.
        std::uint64_t enough = 0, last = InputBudget::kSkinMemoryBytes;
        for (std::uint64_t total = 0; total <= last; total += row.step) {
            SCOPED_TRACE(total);
            const auto meter = std::make_shared<InputMeter>(total, ~0ull);
            const Drawing limited = drawOnce(row.font, meter);
            EXPECT_EQ(0u, meter->memoryHeld());
            EXPECT_LE(limited.peak, total);
            EXPECT_TRUE(limited.opened == row.whole || limited.opened == FontFile::OverMemory) << limited.opened;
            EXPECT_TRUE(limited.sized == FontFile::Made || limited.sized == FontFile::OverMemory) << limited.sized;
            if (limited.opened == unlimited.opened && limited.pixels == unlimited.pixels) {
                if (whole++ == 0) {
                    enough = total;
                    last = total + 63 * row.step;
                }
            } else {
                ++refused;
            }
            if (HasFailure())
                return;
        }
        std::printf("%-40s refused or partly drawn under %d totals, whole from %llu bytes (%llu held)\n", row.name,
                    refused, static_cast<unsigned long long>(enough), static_cast<unsigned long long>(unlimited.peak));
        EXPECT_GT(refused, 0);
        EXPECT_EQ(64, whole);
    }
}

// The least room beside what is held at which the first part of 'A' loads,
// the cache made: loading it charges what it read after the glyph's own work.
std::uint64_t roomForTheFirstPart(const Bytes& bytes) {
    const auto loads = [&bytes](std::uint64_t room) {
        const auto meter = std::make_shared<InputMeter>(InputBudget::kSkinMemoryBytes, ~0ull);
        DecodeTest::MemoryStream in(bytes);
        const std::shared_ptr<FontFile> file = FontFile::open(in.stream, meter);
        const auto cache = file ? file->renderCache(40, false) : nullptr;
        EXPECT_NE(nullptr, cache);
        if (!cache)
            return false;
        const VM::UIA::MemoryCharge rest(meter, meter->memoryTotal() - meter->memoryHeld() - room);
        const std::uint64_t before = meter->workDone();
        cache->getGlyph('A');
        return meter->workDone() - before > InputBudget::kFontCharacterWork + InputBudget::kFontGlyphWork;
    };
    std::uint64_t low = 0, high = 16 << 20;
    EXPECT_FALSE(loads(low));
    EXPECT_TRUE(loads(high));
    while (high - low > 1) {
        const std::uint64_t middle = low + (high - low) / 2;
        (loads(middle) ? high : low) = middle;
    }
    return high;
}

// A part's load starts only with room for what its own header in 'glyf', found
// through 'loca', says it may take: 4096 bytes, 64 a point and 8 a contour of a
// simple glyph (its last contour's end + 1 points), 64 a part of a composite
// (at most one part for each 6 bytes after its 10-byte header). 'A' comes
// after a glyph of 900 points, so that an offset misread lands in that glyph.
// The room each needs beyond its estimate is the same: the record of the glyph
// index of 'A', charged first.
TEST(SkinFontMeterSweep, APartLoadsWithRoomForTheEstimateOfItsOwnHeader) {
    using TrueTypeTables::compositeGlyph;
    using TrueTypeTables::Offsets;
    const auto font = [](const Bytes& glyph, Offsets offsets) {
        return TrueTypeTables::fontOfGlyphs(
            {TrueTypeTables::triangleGlyph(), TrueTypeTables::trianglesGlyph(300), glyph}, {3}, {3, 1, 1, 1}, offsets);
    };
    const struct {
        const char* name;
        Bytes font;
        std::uint64_t estimate;
    } rows[] = {
        // 3 points, one contour.
        {"a triangle, long offsets", font(TrueTypeTables::triangleGlyph(), Offsets::Long), 4296},
        {"a triangle, short offsets", font(TrueTypeTables::triangleGlyph(), Offsets::Short), 4296},
        // 300 points, 100 contours.
        {"100 triangles in one glyph, short offsets", font(TrueTypeTables::trianglesGlyph(100), Offsets::Short), 24096},
        // 8 bytes a part; 64 parts take 522 bytes, 524 with their padding: 85 parts.
        {"a composite of 64 parts, short offsets", font(compositeGlyph(1, 64), Offsets::Short), 9536},
        // 6400 parts in 51212 bytes: 8533 parts.
        {"a composite of 6400 parts, short offsets", font(compositeGlyph(1, 6400), Offsets::Short), 550208},
        {"a composite of 6400 parts, long offsets", font(compositeGlyph(1, 6400), Offsets::Long), 550208},
    };
    const std::uint64_t record = roomForTheFirstPart(rows[0].font) - rows[0].estimate;
    EXPECT_LT(record, 1024u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.estimate, roomForTheFirstPart(row.font) - record);
    }
}

}  // namespace
