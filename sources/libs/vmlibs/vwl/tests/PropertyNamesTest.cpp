// The names and keywords the sheets share with the widget code.

#include "WidgetTestSupport.h"

#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/StyleSheet.h"

#include <gtest/gtest.h>

namespace VM::VWL {
namespace {

namespace Names = PropertyNames;
using PropertyNamesTest = Testing::VwlFixture;

// What a sheet writes reaches the widget code under the name it reads.
TEST_F(PropertyNamesTest, ASheetsTextReachesTheNameTheWidgetsRead) {
    // Each case pairs one declaration with the name the widget code reads. Colors and palettes are
    // numbered, so their names come from colorName, paletteName and paletteColorName with that
    // number rather than from a fixed constant.
    const std::pair<const char*, GP::Identifier> cases[] = {
        {"margin: 1", Names::margin},
        {"outer-margin-bottom: 1", Names::outerMarginBottom},
        {"z-index: 1", Names::zIndex},
        {"draw_foreground: true", Names::drawForeground},
        {"picture-includes-margin: true", Names::pictureIncludesMargin},
        {"horizontal-alignment: right", Names::horizontalAlignment},
        {"vertical-alignment: top", Names::verticalAlignment},
        {"dye-mask-animation-index: 1", Names::dyeMaskAnimationIndex},
        {"line-spacing: 2", Names::lineSpacing},
        {"selection-foreground-color: #010203", Names::colorName(3)},
        {"dye-color: #010203", Names::colorName(4)},
        {"foreground-border-color-palette: 2", Names::paletteName(6)},
        {"palette3-color12: #010203", Names::paletteColorName(3, 12)},
    };
    // Each declaration goes into a fresh sheet, so no rule from an earlier case can be filed under
    // the name being checked.
    for (const auto& [declaration, name] : cases) {
        SCOPED_TRACE(declaration);
        StyleSheet sheet(managerContainer());
        // The declaration is wrapped in a rule for type "A", so the sheet gets one rule holding
        // just this property. An example is "A { z-index: 1 }".
        ASSERT_TRUE(sheet.processString((std::string("A { ") + declaration + " }").c_str()));
        const std::vector<StyleRule>* rules = sheet.rules(name);
        ASSERT_NE(nullptr, rules);
        // Exactly one rule under the name shows that the sheet's spelling reaches it. This covers
        // the underscore in draw_foreground and the hyphens elsewhere.
        EXPECT_EQ(1u, rules->size());
    }
    // colorKind gives back the number a color name was made from. For a palette name with the same
    // number it answers -1, so the two numbered families stay apart, while paletteKind recovers
    // that palette's number.
    EXPECT_EQ(4, Names::colorKind(Names::colorName(4)));
    EXPECT_EQ(-1, Names::colorKind(Names::paletteName(4)));
    EXPECT_EQ(4, Names::paletteKind(Names::paletteName(4)));
}

TEST(PropertyNamesKeywordTest, KeywordsGiveTheirValues) {
    EXPECT_EQ(4096, Names::horizontalAlignmentValue("left"));
    EXPECT_EQ(1, Names::horizontalAlignmentValue("right"));
    EXPECT_EQ(0, Names::horizontalAlignmentValue("center"));
    EXPECT_EQ(4096, Names::horizontalAlignmentValue("middle"));
    EXPECT_EQ(256, Names::verticalAlignmentValue("top"));
    EXPECT_EQ(16, Names::verticalAlignmentValue("bottom"));
    EXPECT_EQ(0, Names::verticalAlignmentValue("center"));
    // "middle" is a horizontal keyword but not a vertical one.
    EXPECT_EQ(std::nullopt, Names::verticalAlignmentValue("middle")) << "each reader gives it its meaning";
    EXPECT_EQ(1, Names::fontStyleFlag("bold"));
    EXPECT_EQ(2, Names::fontStyleFlag("italic"));
    EXPECT_EQ(4, Names::fontStyleFlag("underline"));
    // Font style keywords are case-sensitive: "Bold" is not "bold" and gives 0.
    EXPECT_EQ(0, Names::fontStyleFlag("Bold"));
}

}  // namespace
}  // namespace VM::VWL
