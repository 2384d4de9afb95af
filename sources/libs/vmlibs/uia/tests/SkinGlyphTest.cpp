// A skin's glyph: its outline alone (no embedded bitmap, no hinting), a
// composite's whole tree read and charged before the glyph loads and refused
// past a small bound, each glyph loaded once however many characters share it.

#include "vm/uia/Font.h"

#include "vm/uia/FontFile.h"
#include "vm/uia/InputBudget.h"

#include "DecodeTestSupport.h"
#include "FontTestSupport.h"
#include "TrueTypeTables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using DecodeTest::Bytes;
using DecodeTest::skinMeter;
using FontTest::drawn;
using FontTest::sized;
using VM::UIA::Font;
using VM::UIA::FontFile;
using VM::UIA::InputMeter;
namespace InputBudget = VM::UIA::InputBudget;

std::shared_ptr<FontFile> open(const Bytes& bytes, std::shared_ptr<InputMeter> meter) {
    DecodeTest::MemoryStream in(bytes);
    return FontFile::open(in.stream, std::move(meter));
}

bool anyInk(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels)
        if (pixel != 0)
            return true;
    return false;
}

// 'A' is drawn, or refused as a whole (the font has no '?', so it takes no
// room and nothing is drawn); a refusal comes after at most the bound's parts
// were read.
TEST(SkinGlyphs, ACompositeTreePastItsBoundIsRefusedBeforeItLoads) {
    constexpr auto kDepth = static_cast<std::uint32_t>(InputBudget::kFontComponentDepth);
    constexpr auto kParts = static_cast<std::uint32_t>(InputBudget::kFontComponents);
    const struct {
        const char* name;
        Bytes font;
        bool draws;
    } rows[] = {
        {"a simple glyph", TrueTypeTables::fontOfWideComposite(1), true},
        {"a chain as deep as the bound", TrueTypeTables::fontOfNestedComposites(kDepth, 1), true},
        {"a chain one deeper than the bound", TrueTypeTables::fontOfNestedComposites(kDepth + 1, 1), false},
        {"a chain twice the bound deep", TrueTypeTables::fontOfNestedComposites(2 * kDepth, 1), false},
        {"a chain a hundred times the bound deep", TrueTypeTables::fontOfNestedComposites(100 * kDepth, 1), false},
        {"two copies a level, 62 parts", TrueTypeTables::fontOfNestedComposites(5, 2), true},
        {"two copies a level, 20 deep", TrueTypeTables::fontOfNestedComposites(20, 2), false},
        // FreeType stops at 32767 points, but not at a million loads of no points.
        {"two copies a level of an empty glyph, 20 deep", TrueTypeTables::fontOfNestedComposites(20, 2, {}), false},
        {"as many parts as the bound", TrueTypeTables::fontOfWideComposite(kParts), true},
        {"one part more than the bound", TrueTypeTables::fontOfWideComposite(kParts + 1), false},
        {"twice the bound's parts", TrueTypeTables::fontOfWideComposite(2 * kParts), false},
        {"a hundred times the bound's parts", TrueTypeTables::fontOfWideComposite(100 * kParts), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto meter = skinMeter();
        const Font font(open(row.font, meter), sized(48));
        ASSERT_NE(nullptr, font.renderCache());
        const std::uint64_t before = meter->workDone();
        const auto start = std::chrono::steady_clock::now();
        const bool ink = anyInk(drawn(font, "A"));
        const std::uint64_t work = meter->workDone() - before;
        std::printf("%-50s %s in %.3f s, %llu units\n", row.name, ink ? "drawn" : "refused",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    static_cast<unsigned long long>(work));
        EXPECT_EQ(row.draws, ink);
        EXPECT_EQ(row.draws, font.textWidth("A", -1) > 0);
        // The glyph and at most the bound's parts (a triangle's three points,
        // or a composite's list), each read once to learn the tree, however
        // large the tree: a hundred times the bound's parts listed at most.
        const std::uint64_t tree = InputBudget::kFontGlyphWork +
                                   kParts * (InputBudget::kFontComponentWork + 3 * InputBudget::kFontGlyphPointWork) +
                                   100 * kParts * InputBudget::kFontComponentListedWork;
        if (!row.draws)
            EXPECT_LE(work, tree);
    }
}

// A strike of full squares where the outline is a triangle: the program's
// own font draws the strike at its size, a skin's the outline.
TEST(SkinGlyphs, ASkinsEmbeddedBitmapsAreNeverLoaded) {
    constexpr std::uint8_t kStrike = 16;
    const Bytes outline = TrueTypeTables::fontOfGlyphs({TrueTypeTables::triangleGlyph()}, {1}, {3, 1, 0, 0});
    const Bytes withStrike = TrueTypeTables::withEmbeddedSquare(outline, kStrike);
    const struct {
        const char* name;
        std::shared_ptr<InputMeter> meter;
        int size;
        bool asTheOutline;
    } rows[] = {
        {"a skin's font at its strike's size", skinMeter(), kStrike, true},
        {"a skin's font at another size", skinMeter(), kStrike + 1, true},
        {"the program's font at its strike's size", nullptr, kStrike, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Font plain(open(outline, row.meter), sized(row.size));
        const Font struck(open(withStrike, row.meter), sized(row.size));
        ASSERT_NE(nullptr, struck.renderCache());
        ASSERT_TRUE(anyInk(drawn(plain, "A")));
        EXPECT_EQ(row.asTheOutline, drawn(plain, "A") == drawn(struck, "A"));
    }
}

// Every printable character of the font is one glyph of 4000 points: loaded
// and charged for the first, then drawn from the cache.
TEST(SkinGlyphs, CharactersThatShareAGlyphLoadItOnce) {
    const Bytes font = TrueTypeTables::fontOfManyPoints(4000);
    const struct {
        const char* name;
        const char* text;
    } rows[] = {
        {"one character", "A"},
        {"the same character again", "AAAAAAAA"},
        {"eight characters of one glyph", "ABCDEFGH"},
        {"ninety-five characters of one glyph",
         " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
    };
    const auto first = skinMeter();
    const Font once(open(font, first), sized(24));
    const std::uint64_t opened = first->workDone();
    once.textWidth("A", -1);
    const std::uint64_t oneGlyph = first->workDone() - opened;
    EXPECT_GT(oneGlyph, 4000 * InputBudget::kFontGlyphPointWork);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto meter = skinMeter();
        const Font made(open(font, meter), sized(24));
        ASSERT_TRUE(anyInk(drawn(made, row.text)));
        EXPECT_EQ(opened + oneGlyph, meter->workDone());
    }
}

}  // namespace
