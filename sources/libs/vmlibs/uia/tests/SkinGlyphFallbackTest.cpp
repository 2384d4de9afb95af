// A skin font's glyph that is refused (its work spent, its memory full, a
// composite past its bounds, no size at a scale) is drawn and measured in the
// font's fallback, the program's own font at the same size and scale, on the
// skin font's baseline; a character the skin font lacks stays its own '?'.

#include "vm/uia/Font.h"

#include "vm/uia/FontFile.h"
#include "vm/uia/InputBudget.h"

#include "DecodeTestSupport.h"
#include "FontTestSupport.h"
#include "TrueTypeTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using DecodeTest::Bytes;
using FontTest::drawn;
using FontTest::sized;
using VM::UIA::Font;
using VM::UIA::FontDescription;
using VM::UIA::FontFile;
using VM::UIA::InputMeter;
using VM::UIA::TextAlignment;
namespace InputBudget = VM::UIA::InputBudget;

constexpr int kSize = 14;

// The program's own font, "TTFd" resource 1 of the test program.
std::unique_ptr<Font> programFont(int size) {
    FontDescription description = sized(size);
    description.resourceId = 1;
    return std::make_unique<Font>(description);
}

// A skin's font with the program's own as its fallback, as the toolkit makes it.
std::unique_ptr<Font> skinFont(const Bytes& bytes, const std::shared_ptr<InputMeter>& meter, int size) {
    DecodeTest::MemoryStream in(bytes);
    auto font = std::make_unique<Font>(FontFile::open(in.stream, meter), sized(size));
    font->setFallback(programFont(size));
    return font;
}

// The skin font's baseline less the program font's, at the current scale.
int baselineShift(const Font& skin, const Font& program) {
    return skin.renderCache() ? skin.renderCache()->ascent() - program.renderCache()->ascent() : 0;
}

bool anyInk(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels)
        if (pixel != 0)
            return true;
    return false;
}

// Every character of 'A' to '~' and ' ' on the top of a composite tree.
Bytes compositesForEveryCharacter(std::uint32_t levels) {
    return TrueTypeTables::withTable(TrueTypeTables::fontOfNestedComposites(levels, 2), "cmap",
                                     TrueTypeTables::characterMap(TrueTypeTables::printableOn(levels + 1)));
}

TEST(SkinGlyphFallback, ARefusedGlyphIsDrawnAndMeasuredAsTheProgramsFontDrawsIt) {
    const Bytes testFont = DecodeTest::readTestFont();
    ASSERT_FALSE(testFont.empty()) << "font file missing: " << UIA_TEST_FONT;
    const auto spendWork = [](InputMeter& meter) { meter.chargeWork(InputBudget::kSkinWorkUnits + 1); };
    const auto fillMemory = [](InputMeter& meter) {
        ASSERT_TRUE(meter.chargeMemory(meter.memoryTotal() - meter.memoryHeld()));
    };
    const auto nothing = [](InputMeter&) {};
    const struct {
        const char* name;
        Bytes font;
        std::function<void(InputMeter&)> once;  // done after the font is made, before it draws
        float scale;
    } rows[] = {
        {"the work spent once the font is made", testFont, spendWork, 1.0f},
        {"a meter with no room for a glyph", testFont, fillMemory, 1.0f},
        {"no size at the display's scale: the work spent", testFont, spendWork, 2.0f},
        {"composites twice the depth bound for every character", compositesForEveryCharacter(16), nothing, 1.0f},
        {"composites 20 deep for every character", compositesForEveryCharacter(20), nothing, 1.0f},
        {"composites a hundred times the depth bound for every character", compositesForEveryCharacter(800), nothing,
         1.0f},
        {"composites 20 deep at the display's scale", compositesForEveryCharacter(20), nothing, 2.0f},
    };
    const int alignments[] = {TextAlignment::Left | TextAlignment::Top, TextAlignment::Right | TextAlignment::Top,
                              TextAlignment::Top};
    const char* const text = "Q7 fw? 0.2";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto meter = DecodeTest::skinMeter();
        const std::unique_ptr<Font> skin = skinFont(row.font, meter, kSize);
        ASSERT_NE(nullptr, skin->renderCache());
        row.once(*meter);
        skin->setScale(row.scale);
        const std::unique_ptr<Font> program = programFont(kSize);
        program->setScale(row.scale);
        const int shift = baselineShift(*skin, *program);
        for (int flags : alignments) {
            SCOPED_TRACE(flags);
            const std::vector<std::uint32_t> expected = drawn(*program, text, flags, shift);
            ASSERT_TRUE(anyInk(expected));
            EXPECT_EQ(expected, drawn(*skin, text, flags));
        }
        EXPECT_EQ(program->textWidth(text, -1), skin->textWidth(text, -1));
        EXPECT_EQ(program->fitLength(text, 40, Font::FitInside), skin->fitLength(text, 40, Font::FitInside));
    }
}

TEST(SkinGlyphFallback, ACharacterTheSkinFontLacksIsItsOwnQuestionMarkUnlessThatIsRefused) {
    // Glyph 1 a triangle, glyphs 2 to 21 a chain of composites two copies a level.
    const Bytes glyphs = TrueTypeTables::fontOfNestedComposites(20, 2);
    const struct {
        const char* name;
        Bytes font;
        const char* text;
        const char* drawnAs;  // by the skin font itself, or null: by the program's font
    } rows[] = {
        {"a lacking letter, the '?' drawn",
         TrueTypeTables::withTable(glyphs, "cmap", TrueTypeTables::characterMap({{'?', 1}, {'A', 1}})), "B", "?"},
        {"a lacking private-use character, the '?' drawn",
         TrueTypeTables::withTable(glyphs, "cmap", TrueTypeTables::characterMap({{'?', 1}, {'A', 1}})), "\xEE\x80\x80",
         "?"},
        {"a lacking letter, the '?' 20 deep",
         TrueTypeTables::withTable(glyphs, "cmap", TrueTypeTables::characterMap({{'?', 21}, {'A', 1}})), "B", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<Font> skin = skinFont(row.font, DecodeTest::skinMeter(), kSize);
        ASSERT_NE(nullptr, skin->renderCache());
        const std::unique_ptr<Font> program = programFont(kSize);
        const std::vector<std::uint32_t> expected =
            row.drawnAs
                ? drawn(*skin, row.drawnAs)
                : drawn(*program, row.text, TextAlignment::Left | TextAlignment::Top, baselineShift(*skin, *program));
        ASSERT_TRUE(anyInk(expected));
        EXPECT_EQ(expected, drawn(*skin, row.text));
        EXPECT_EQ(row.drawnAs ? skin->textWidth(row.drawnAs, -1) : program->textWidth(row.text, -1),
                  skin->textWidth(row.text, -1));
    }
}

// The program's own font has no fallback: what it lacks is its own '?'.
TEST(SkinGlyphFallback, TheProgramsOwnFontDrawsWhatItLacksAsItsQuestionMark) {
    const std::unique_ptr<Font> program = programFont(kSize);
    ASSERT_NE(nullptr, program->renderCache());
    const std::vector<std::uint32_t> question = drawn(*program, "?");
    ASSERT_TRUE(anyInk(question));
    EXPECT_EQ(question, drawn(*program, "\xEE\x80\x80"));
    EXPECT_EQ(program->textWidth("?", -1), program->textWidth("\xEE\x80\x80", -1));
}

}  // namespace
