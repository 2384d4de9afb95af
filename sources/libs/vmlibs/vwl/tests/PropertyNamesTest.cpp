// The names and keywords the sheets share with the widget code.

#include "vm/vwl/PropertyNames.h"

#include <gtest/gtest.h>

namespace VM::VWL {
namespace {

namespace Names = PropertyNames;

TEST(PropertyNamesTest, NamesAreInternedWithTheirSheetText) {
    const std::pair<GP::Identifier, const char*> cases[] = {
        {Names::margin, "margin"},
        {Names::outerMarginBottom, "outer-margin-bottom"},
        {Names::zIndex, "z-index"},
        {Names::drawForeground, "draw_foreground"},
        {Names::pictureIncludesMargin, "picture-includes-margin"},
        {Names::horizontalAlignment, "horizontal-alignment"},
        {Names::verticalAlignment, "vertical-alignment"},
        {Names::dyeMaskAnimationIndex, "dye-mask-animation-index"},
        {Names::fontResid, "font-resid"},
        {Names::foregroundRelativeTop, "foreground-relative-top"},
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ(GP::Identifier(std::string(text)), name) << text;
}

TEST(PropertyNamesTest, ColourAndPaletteNamesMapToTheirKind) {
    const char* const colours[] = {"background-color", "selection-background-color", "foreground-color",
                                   "selection-foreground-color", "dye-color", "background-border-color",
                                   "foreground-border-color"};
    for (int kind = 0; kind < Names::kColorKindCount; ++kind) {
        const std::string colour = colours[kind];
        EXPECT_EQ(kind, Names::colorKind(GP::Identifier(colour)));
        EXPECT_EQ(kind, Names::paletteKind(GP::Identifier(colour + "-palette")));
        EXPECT_EQ(-1, Names::colorKind(GP::Identifier(colour + "-palette")));
        EXPECT_EQ(colour, Names::colorName(kind).str());
    }
    EXPECT_EQ(-1, Names::colorKind(Names::margin));
    EXPECT_EQ("palette3-color12", Names::paletteColorName(3, 12).str());
    EXPECT_EQ(Names::paletteColorName(3, 12), Names::paletteColorName(3, 12));
}

TEST(PropertyNamesTest, KeywordsGiveTheirValues) {
    EXPECT_EQ(4096, Names::horizontalAlignmentValue("left"));
    EXPECT_EQ(1, Names::horizontalAlignmentValue("right"));
    EXPECT_EQ(0, Names::horizontalAlignmentValue("center"));
    EXPECT_EQ(4096, Names::horizontalAlignmentValue("middle"));
    EXPECT_EQ(256, Names::verticalAlignmentValue("top"));
    EXPECT_EQ(16, Names::verticalAlignmentValue("bottom"));
    EXPECT_EQ(0, Names::verticalAlignmentValue("center"));
    EXPECT_EQ(1, Names::fontStyleFlag("bold"));
    EXPECT_EQ(2, Names::fontStyleFlag("italic"));
    EXPECT_EQ(4, Names::fontStyleFlag("underline"));
    EXPECT_EQ(0, Names::fontStyleFlag("Bold"));
}

}  // namespace
}  // namespace VM::VWL
