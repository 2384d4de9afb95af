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

// Only what a tree holds is loaded whole, so its parts are what a composite
// costs beyond the same outline drawn as one simple glyph: each part read
// alone and listed, exactly.
TEST(SkinGlyphs, ADrawnCompositeIsChargedPartByPart) {
    const struct {
        const char* name;
        std::uint32_t parts;
    } rows[] = {{"two triangles", 2}, {"as many triangles as a tree may hold", InputBudget::kFontComponents}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes composite = TrueTypeTables::fontOfWideComposite(row.parts);
        const Bytes simple = TrueTypeTables::fontOfGlyphs({TrueTypeTables::trianglesGlyph(row.parts)}, {1},
                                                          {3 * row.parts, row.parts, 0, 0});
        std::uint64_t work[2] = {};
        std::vector<std::uint32_t> pixels[2];
        for (int i = 0; i < 2; ++i) {
            const auto meter = skinMeter();
            const Font font(open(i == 0 ? composite : simple, meter), sized(48));
            ASSERT_NE(nullptr, font.renderCache());
            const std::uint64_t before = meter->workDone();
            pixels[i] = drawn(font, "A");
            work[i] = meter->workDone() - before;
        }
        ASSERT_TRUE(anyInk(pixels[0]));
        ASSERT_EQ(pixels[1], pixels[0]);
        EXPECT_EQ(row.parts * (InputBudget::kFontComponentWork + InputBudget::kFontComponentListedWork),
                  work[0] - work[1]);
    }
}

// The rasteriser's bound, written out for outlines small enough to count by
// hand: their steps (segments visited and cells entered, every band) and walks
// (each row's cells entered, times the distinct cells it may hold, and once more).
//
// A rectangle of 8 by 8 pixels (1024 units at 16 px), its corner on a pixel's:
// five segments (the move and four lines), all in one band of 8 rows and 8
// columns, the horizontal sides each 8 columns across one row. Steps: 5
// segments, and cells entered, columns + rows + 2 a line: 10 for each
// horizontal side, 9 for each vertical one (its top in the last row), 43.
// Walks: the rows' cells t (each line's columns in a row + 2: 14 in the first
// and last rows, 4 between), each times its distinct cells (at most 9 columns)
// and once more: 2 * (14 * 9 + 14) + 6 * (4 * 4 + 4) = 400.
//
// An arch at 16 px: one conic from (0, 0) over (4, 8) to (8, 0) pixels, closed
// along its foot; its box (the control in it) 8 by 8. Its deviation, 16 px in
// the rasteriser's 24.8, is halved twice per piece doubling: 8 pieces, ending
// at x = 1 to 8 px and y = 1.75, 3, 3.75, 4, 3.75, 3, 1.75, 0 px. Steps: 3
// segments (the move, the conic, the closing line), the 8 pieces (the band
// reaches the conic's three points), the pieces' cells (columns + rows + 2:
// 4, 5, 3, 4, 4, 3, 5, 4) and the closing line's 10: 53. Walks: the pieces
// enter 3 cells a row they cross, the closing line 10 in the first: t = 16,
// 12, 6, 18, 6 in rows 0 to 4, at most 9 distinct: 160 + 120 + 42 + 180 + 42
// = 544. Without its pieces the conic would be one line along the foot.
TEST(SkinGlyphs, AGlyphsRenderingIsChargedOnTheRasterisersBound) {
    using TrueTypeTables::fontOfContour;
    const TrueTypeTables::Contour arch = {{0, 0}, {512, 1024, false}, {1024, 0}};
    const struct {
        const char* name;
        Bytes font;
        int size;
        std::uint64_t points, pixels, steps, walks;
    } rows[] = {
        {"a rectangle at 16 px", fontOfContour({{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}}), 16, 4, 64, 43, 400},
        {"an arch of one conic at 16 px", fontOfContour(arch), 16, 3, 64, 53, 544},
        // 16 pieces, 32 by 32 pixels.
        {"an arch of one conic at 64 px", fontOfContour(arch), 64, 3, 1024, 149, 3390},
        // 10 arches of 32 pieces, 4 by 96 pixels.
        {"a serpentine of 10 conics at 48 px", fontOfContour(TrueTypeTables::serpentineOfConics(10, 16)), 48, 21, 384,
         2332, 15462},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto meter = skinMeter();
        const Font made(open(row.font, meter), sized(row.size));
        ASSERT_NE(nullptr, made.renderCache());
        const std::uint64_t before = meter->workDone();
        ASSERT_GT(made.textWidth("A", -1), 0);
        // The character looked up, the glyph, its points read and loaded, its pixels, and the rasteriser's bound.
        EXPECT_EQ(InputBudget::kFontCharacterWork + InputBudget::kFontGlyphWork +
                      2 * row.points * InputBudget::kFontGlyphPointWork +
                      row.pixels * InputBudget::kFontGlyphPixelWork + row.steps * InputBudget::kFontRasterStepWork +
                      row.walks * InputBudget::kFontRasterWalkWork,
                  meter->workDone() - before);
    }
}

// Text glyphs are drawn at every size a sheet may ask; an outline whose
// rendering may cost more than a glyph's bound (FreeType's smooth rasteriser
// walks each band's rows of cells for every edge that crosses them) is not
// drawn, and refusing it costs little more than loading it.
TEST(SkinGlyphs, AGlyphPastTheRasterisersBoundIsNotRendered) {
    const Bytes dejaVu = DecodeTest::readTestFont();
    ASSERT_FALSE(dejaVu.empty()) << "font file missing: " << UIA_TEST_FONT;
    using TrueTypeTables::fontOfContour;
    using TrueTypeTables::serpentine;
    using TrueTypeTables::serpentineOfConics;
    const std::uint64_t serpentinePoints = serpentine(500, 64).size();
    ASSERT_EQ(32503u, serpentinePoints);
    ASSERT_EQ(901u, serpentineOfConics(450).size());
    const struct {
        const char* name;
        Bytes font;
        const char* text;
        int size;
        bool drawn;
    } rows[] = {
        {"text at 12 px", dejaVu, "Marvolt Q7 @W", 12, true},
        {"text at 48 px", dejaVu, "Marvolt Q7 @W", 48, true},
        {"text at 192 px", dejaVu, "Marvolt Q7 @W", 192, true},
        {"text at 512 px", dejaVu, "Marvolt Q7 @W", 512, true},
        {"a serpentine of 500 edges at 12 px", fontOfContour(serpentine(500, 64)), "A", 12, true},
        // Bounds of about one, two and a hundred times the glyph's.
        {"a serpentine of 500 whole edges at 48 px", fontOfContour(serpentine(500, 1)), "A", 48, false},
        {"a serpentine of 500 edges at 48 px", fontOfContour(serpentine(500, 64)), "A", 48, false},
        {"a serpentine of 500 edges at 512 px", fontOfContour(serpentine(500, 64)), "A", 512, false},
        {"a serpentine of 500 whole edges at 512 px", fontOfContour(serpentine(500, 1)), "A", 512, false},
        // Its conics' pieces cross every row; the lines between its on-curve points lie on the foot.
        {"a serpentine of 450 conics at 12 px", fontOfContour(serpentineOfConics(450)), "A", 12, true},
        {"a serpentine of 450 conics at 48 px", fontOfContour(serpentineOfConics(450)), "A", 48, true},
        {"a serpentine of 450 conics at 192 px", fontOfContour(serpentineOfConics(450)), "A", 192, false},
        {"a serpentine of 450 conics at 512 px", fontOfContour(serpentineOfConics(450)), "A", 512, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Font program(open(row.font, nullptr), sized(row.size));
        const auto meter = skinMeter();
        const Font skin(open(row.font, meter), sized(row.size));
        ASSERT_NE(nullptr, skin.renderCache());
        const std::uint64_t before = meter->workDone();
        const auto start = std::chrono::steady_clock::now();
        const int width = skin.textWidth(row.text, -1);
        const std::uint64_t work = meter->workDone() - before;
        std::printf("%-45s %s in %.3f s, %llu units\n", row.name, width > 0 ? "drawn" : "refused",
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    static_cast<unsigned long long>(work));
        EXPECT_EQ(row.drawn ? program.textWidth(row.text, -1) : 0, width);
        if (row.drawn)
            EXPECT_LE(work, std::string(row.text).size() * InputBudget::kFontGlyphRasterWork);
        else  // its characters and '?' looked up, the glyph and its points read and loaded, not its rendering
            EXPECT_LE(work, (std::string(row.text).size() + 1) * InputBudget::kFontCharacterWork +
                                InputBudget::kFontGlyphWork + 2 * serpentinePoints * InputBudget::kFontGlyphPointWork);
    }
}

// The bound refuses a glyph before FreeType renders it: what the refused
// glyph leaves held (its index and its refusal recorded, FreeType's buffers
// for its loaded outline) is the same at every size, where a bitmap rendered
// before the refusal would stay held in FreeType's glyph slot, its pixels
// growing with the size (a megabyte for the serpentine of 500 edges at 512 px).
TEST(SkinGlyphs, AGlyphRefusedOnTheRasterisersBoundIsNeverRendered) {
    using TrueTypeTables::fontOfContour;
    const struct {
        const char* name;
        Bytes font;
        std::vector<int> sizes;  // each refused
    } rows[] = {
        {"a serpentine of 500 edges", fontOfContour(TrueTypeTables::serpentine(500, 64)), {48, 192, 512}},
        {"a serpentine of 500 whole edges", fontOfContour(TrueTypeTables::serpentine(500, 1)), {48, 192, 512}},
        {"a serpentine of 450 conics", fontOfContour(TrueTypeTables::serpentineOfConics(450)), {192, 512}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint64_t> held;
        for (const int size : row.sizes) {
            SCOPED_TRACE(size);
            const auto meter = skinMeter();
            const std::shared_ptr<FontFile> file = open(row.font, meter);
            ASSERT_NE(nullptr, file);
            const auto cache = file->renderCache(size, false);
            ASSERT_NE(nullptr, cache);
            const std::uint64_t before = meter->memoryHeld();
            bool refused = false;
            EXPECT_EQ(nullptr, cache->getGlyph('A', &refused));
            EXPECT_TRUE(refused);
            held.push_back(meter->memoryHeld() - before);
        }
        EXPECT_GT(held.front(), 0u);
        for (const std::uint64_t each : held)
            EXPECT_EQ(held.front(), each);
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
        // The glyph once; beside it only characters looked up, at most one for each other character.
        const std::uint64_t rest = meter->workDone() - opened - oneGlyph;
        EXPECT_EQ(0u, rest % InputBudget::kFontCharacterWork);
        EXPECT_LE(rest, (std::string(row.text).size() - 1) * InputBudget::kFontCharacterWork);
    }
}

}  // namespace
