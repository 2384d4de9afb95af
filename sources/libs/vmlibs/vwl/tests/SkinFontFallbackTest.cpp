// A skin's font that cannot draw a glyph (its work spent, its memory full, a
// composite past its bounds, no size at the display's scale) draws it in the
// toolkit's default font at the skin font's size and scale, measured as drawn:
// every text of the page keeps its words. The program's own fonts are as
// they were.

#include "FontTestSupport.h"
#include "SkinFolderSupport.h"
#include "TrueTypeTables.h"

#include "vm/uia/Font.h"
#include "vm/uia/InputBudget.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VM::VWL {
namespace {

using FontTest::drawn;
using Testing::moduleResource;
using TrueTypeTables::Bytes;
using UIA::TextAlignment;
namespace InputBudget = UIA::InputBudget;

constexpr int kSize = 15;

UIA::FontDescription named(const std::string& name, int size) {
    UIA::FontDescription description;
    description.name = name;
    description.size = size;
    return description;
}

// The default font at another pixel size.
UIA::FontDescription defaultAt(int size) {
    UIA::FontDescription description = defaultFontDescription();
    description.size = size;
    return description;
}

bool anyInk(const std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t pixel : pixels)
        if (pixel != 0)
            return true;
    return false;
}

std::string composites20DeepForEveryCharacter() {
    const Bytes font = TrueTypeTables::withTable(TrueTypeTables::fontOfNestedComposites(20, 2), "cmap",
                                                 TrueTypeTables::characterMap(TrueTypeTables::printableOn(21)));
    return std::string(font.begin(), font.end());
}

using SkinFontFallbackTest = Testing::SkinFontFolderTest;

TEST_F(SkinFontFallbackTest, WhatASkinFontCannotDrawIsDrawnInTheDefaultFontAtItsSize) {
    const auto spendWork = [](UIA::InputMeter& meter) { meter.chargeWork(InputBudget::kSkinWorkUnits + 1); };
    const auto fillMemory = [](UIA::InputMeter& meter) {
        ASSERT_TRUE(meter.chargeMemory(meter.memoryTotal() - meter.memoryHeld()));
    };
    const auto nothing = [](UIA::InputMeter&) {};
    const struct {
        const char* name;
        std::string file;
        std::function<void(UIA::InputMeter&)> once;  // after the font is made, before it draws
        float scale;
    } rows[] = {
        {"the work spent once the font is made", m_font, spendWork, 1.0f},
        {"the memory full once the font is made", m_font, fillMemory, 1.0f},
        {"the work spent, then the display's scale", m_font, spendWork, 2.0f},
        {"composites 20 deep for every character", composites20DeepForEveryCharacter(), nothing, 1.0f},
        {"composites 20 deep at the display's scale", composites20DeepForEveryCharacter(), nothing, 2.0f},
    };
    const char* const text = "QUIT? 0.2.0";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_folder.write("skin/fonts/raldo.ttf", row.file);
        ManagerContainer container;
        UIA::Font* skin = container.getFont(named("raldo.ttf", kSize));
        ASSERT_NE(nullptr, skin);
        row.once(*container.skinMeter());
        skin->setScale(row.scale);
        UIA::Font* program = container.getFont(defaultAt(kSize));
        ASSERT_NE(nullptr, program);
        program->setScale(row.scale);
        // The default font's glyphs sit on the skin font's baseline.
        const int shift = skin->renderCache() ? skin->renderCache()->ascent() - program->renderCache()->ascent() : 0;
        for (int flags : {TextAlignment::Left | TextAlignment::Top, TextAlignment::Right | TextAlignment::Top,
                          int{TextAlignment::Top}}) {
            SCOPED_TRACE(flags);
            const std::vector<std::uint32_t> expected = drawn(*program, text, flags, shift);
            ASSERT_TRUE(anyInk(expected));
            EXPECT_EQ(expected, drawn(*skin, text, flags));
        }
        EXPECT_EQ(program->textWidth(text, -1), skin->textWidth(text, -1));
        EXPECT_EQ(std::vector<std::string>{}, m_diagnostics.messages());
    }
}

// What the default font lacks is its own '?', as before: it has no fallback.
TEST_F(SkinFontFallbackTest, TheProgramsOwnFontDrawsWhatItLacksAsItsQuestionMark) {
    ManagerContainer container;
    for (int size : {12, kSize}) {
        SCOPED_TRACE(size);
        const UIA::Font* program = container.getFont(defaultAt(size));
        ASSERT_NE(nullptr, program);
        const std::vector<std::uint32_t> question = drawn(*program, "?");
        ASSERT_TRUE(anyInk(question));
        EXPECT_EQ(question, drawn(*program, "\xEE\x80\x80"));
    }
}

}  // namespace
}  // namespace VM::VWL
