// Applying styles to a widget and painting from its resolved values: sizes
// from pictures, positions, palettes, fills and frames, text, and state
// changes that repaint without a restyle.

#include "StyleTestSupport.h"
#include "StyledWidget.h"
#include "WidgetTestSupport.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/ResolvedStyle.h"
#include "vm/vwl/StyleSheet.h"
#include "vm/vwl/StyleSheetManager.h"
#include "vm/vwl/WidgetFlags.h"

#include <gtest/gtest.h>

namespace VM::VWL {
namespace {

using Testing::pixelAt;
using Testing::StyledWidget;
namespace Names = PropertyNames;

constexpr int kWidth = 120, kHeight = 40;

// One styled widget as the root of a pane with its own sheet and a canvas.
class PainterTest : public Testing::VwlFixture {
protected:
    void SetUp() override {
        VwlFixture::SetUp();
        m_sheet = std::make_unique<StyleSheet>(managerContainer());
        m_canvas = std::make_unique<BackgroundDrawingCanvas>();
        m_canvas->resize({kWidth, kHeight});
        m_pane = std::make_unique<Pane>();
        m_pane->setSize({kWidth, kHeight});
        m_pane->setStyleSheet(m_sheet.get());
    }
    void TearDown() override {
        m_pane.reset();
        m_widget.reset();
        m_sheet.reset();
        m_canvas.reset();
        VwlFixture::TearDown();
    }
    StyledWidget& show(const char* sheetText, const std::string& text = std::string()) {
        EXPECT_TRUE(m_sheet->processString(sheetText)) << sheetText;
        m_widget = std::make_shared<StyledWidget>("Button", text);
        m_pane->setRootWidget(m_widget, "button");
        settle();
        return *m_widget;
    }
    void settle() {
        GP::Region dirty;
        m_pane->updateAndCollect(dirty);
    }
    // The pane clears what it repaints to 0 first.
    void paint() {
        settle();
        m_pane->paint(*m_canvas, GP::Region(), Pane::PaintAll);
    }
    std::uint32_t pixel(int x, int y) { return pixelAt(*m_canvas->picture(), x, y); }
    // Pixels in the rectangle that differ from the colour.
    int inked(const GP::Rect& r, std::uint32_t background) {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                count += pixel(x, y) != background;
        return count;
    }
    // A rule of one declaration whose value the sheet text cannot write.
    void addRule(StyleParser2& parser, const char* selector, GP::Identifier name,
                 const StyleParser2::tPropertyValue& value) {
        StyleParser2 scratch;
        EXPECT_TRUE(scratch.processString((std::string(selector) + " { a: 1 }").c_str()));
        StyleParser2::tRule rule = scratch.rules().at(0);
        rule.declarations = {StyleParser2::tDeclaration{value, name}};
        parser.addRule(std::move(rule), 0);
    }

    std::unique_ptr<StyleSheet> m_sheet;
    std::unique_ptr<BackgroundDrawingCanvas> m_canvas;
    std::unique_ptr<Pane> m_pane;
    std::shared_ptr<StyledWidget> m_widget;
};

// Each state has its own background colour. The Restyle flag stays clear after hover and after
// press, so both changes are painted from the style already resolved and no new styling pass is
// run.
TEST_F(PainterTest, HoverAndPressChangeThePaintedColourWithoutARestyle) {
    StyledWidget& button =
        show("* { background-color: rgb(192, 192, 192) } *:down { background-color: rgb(176, 176, 176) }\n"
             "*:over { background-color: rgb(208, 208, 208) }");
    paint();
    // rgb(192, 192, 192) is 0xC0 in each channel, read back opaque.
    EXPECT_EQ(0xFFC0C0C0u, pixel(10, 10));
    m_pane->setHover(m_widget);
    EXPECT_FALSE(button.hasFlag(WidgetFlags::Restyle));
    paint();
    EXPECT_EQ(0xFFD0D0D0u, pixel(10, 10));
    // The press lands at (5, 5), inside the widget, while hover is still set. The pressed colour
    // rgb(176, 176, 176) wins even though the :over rule comes later in the sheet text.
    m_pane->dispatchMouse(UIA::EventCode::MouseButton, {{5, 5}, 0, 1, UIA::MouseAction::Press});
    EXPECT_FALSE(button.hasFlag(WidgetFlags::Restyle));
    paint();
    EXPECT_EQ(0xFFB0B0B0u, pixel(10, 10));
    // Only after both the release and the end of hover does the base colour come back.
    m_pane->dispatchMouse(UIA::EventCode::MouseButton, {{5, 5}, 0, 1, UIA::MouseAction::Release});
    m_pane->setHover(nullptr);
    paint();
    EXPECT_EQ(0xFFC0C0C0u, pixel(10, 10));
}

TEST_F(PainterTest, FillFrameAndPalettes) {
    // A transparent fill leaves the frame alone.
    show("* { background-color: rgba(255, 0, 0, 0); background-border-color: #00FF00 }");
    // The frame is drawn on the outermost pixels, at (0, 0) and on the right column. The interior
    // keeps the pane's cleared value 0 because the fill's alpha is 0.
    paint();
    EXPECT_EQ(0xFF00FF00u, pixel(0, 0));
    EXPECT_EQ(0xFF00FF00u, pixel(kWidth - 1, 20));
    EXPECT_EQ(0u, pixel(10, 10));

    // A palette number takes the root's "palette<N>-color<P>"; here the
    // widget is the root.
    show("* { background-color: #FF0000FF; background-color-palette: 2; palette2-color0: #FF123456 }");
    // The widget's palette index is left at its starting value, so color0 of palette 2 replaces
    // the fill colour.
    paint();
    EXPECT_EQ(0xFF123456u, pixel(10, 10));
    // With only color1 defined, there is no entry for the current index, and the plain
    // background-color is painted instead.
    show("* { background-color: #FF0000FF; background-color-palette: 2; palette2-color1: #FF123456 }");
    paint();
    EXPECT_EQ(0xFF0000FFu, pixel(10, 10));
    // Switching the widget's palette index to 1 picks up color1 with the same sheet and no new
    // show().
    m_widget->painter.setPaletteIndex(1);
    paint();
    EXPECT_EQ(0xFF123456u, pixel(10, 10));
    // "no" is explicitly nothing.
    show("* { background-color: no; background-border-color: #FF00FF00 }");
    // The border colour given alongside does not reach (10, 10) either; that pixel keeps the
    // cleared value 0.
    paint();
    EXPECT_EQ(0u, pixel(10, 10));
}

TEST_F(PainterTest, TextIsDrawnInTheContentBoxWithItsOffsetAndNotAtAllWithoutAColour) {
    // margin 4 starts the content box four pixels in. A white "MMMM" must ink more than 20 pixels,
    // and none of them in the top four rows.
    show("* { margin: 4; foreground-color: #FFFFFF }", "MMMM");
    paint();
    EXPECT_GT(inked({0, 0, kWidth, kHeight}, 0), 20);
    EXPECT_EQ(0, inked({0, 0, kWidth, 4}, 0)) << "nothing above the content box";

    // Either "foreground-color: no", or a colour together with "font: no", leaves the whole pane
    // unpainted.
    show("* { margin: 4; foreground-color: no }", "MMMM");
    paint();
    EXPECT_EQ(0, inked({0, 0, kWidth, kHeight}, 0));
    show("* { margin: 4; foreground-color: #FFFFFFFF; font: no }", "MMMM");
    paint();
    EXPECT_EQ(0, inked({0, 0, kWidth, kHeight}, 0)) << "no font: no text";

    // The available width is the content width less the offset.
    show("* { margin: 4; foreground-color: #FFFFFFFF; foreground-relative-left: 3; foreground-relative-top: 1 }",
         "MMMM");
    // The elide hook returns the text unchanged and only records the width the painter offers.
    // That width is 120 less 4 + 4 of margin, which gives 112, less the left offset 3, which gives
    // 109.
    int width = -1;
    m_widget->painter.setElideHook([&](const std::string& text, const UIA::Font*, int available) {
        width = available;
        return text;
    });
    paint();
    EXPECT_EQ(kWidth - 8 - 3, width);
    // Columns 0 to 6 stay clear: 4 pixels of margin plus 3 of offset.
    EXPECT_EQ(0, inked({0, 0, 7, kHeight}, 0)) << "the text starts at the margin plus the offset";
}

TEST_F(PainterTest, FontsOfTheSheetTheWordNoAndTheDefault) {
    // font-size alone changes only the size in the default description. The widget's font must
    // therefore be the one the container hands out for that description with size 20.
    StyledWidget& widget = show("* { font-size: 20 }");
    UIA::FontDescription large = defaultFontDescription();
    large.size = 20;
    EXPECT_EQ(managerContainer()->getFont(large), widget.getStyleFont());
    show("* { font: no }");
    EXPECT_EQ(nullptr, m_widget->getStyleFont());
    show("* { margin: 1 }");
    EXPECT_EQ(managerContainer()->getFont(defaultFontDescription()), m_widget->getStyleFont());
    // With no alignment in the sheet, the resolved value is 4096. That is the same number the
    // middle/middle case of AlignmentWordsOfTheSheet expects.
    const ResolvedStyle* resolved = StyleSheetManager::instance().findResolvedStyle(*m_widget);
    ASSERT_NE(nullptr, resolved);
    EXPECT_EQ(managerContainer()->getFont(defaultFontDescription()), resolved->currentFont());
    EXPECT_EQ(4096, resolved->alignment());
}

TEST_F(PainterTest, AlignmentWordsOfTheSheet) {
    const struct {
        const char* sheet;
        std::int32_t alignment;
    } cases[] = {
        {"* { horizontal-alignment: right; vertical-alignment: bottom }", 1 | 16},
        {"* { horizontal-alignment: center; vertical-alignment: top }", 256},
        {"* { horizontal-alignment: middle; vertical-alignment: middle }", 4096},
    };
    // Each case shows a fresh widget under its sheet. The expected numbers are the ones the
    // resolved style reports for the words; for example, right with bottom gives 1 | 16.
    for (const auto& c : cases) {
        show(c.sheet);
        const ResolvedStyle* resolved = StyleSheetManager::instance().findResolvedStyle(*m_widget);
        ASSERT_NE(nullptr, resolved);
        EXPECT_EQ(c.alignment, resolved->alignment()) << c.sheet;
    }
}

TEST_F(PainterTest, GeometryFromTheSheet) {
    // width 50 is taken as written, while the height settles at max-height 9, above min-height 7.
    // Without draw_foreground the widget paints before its children, and without x or y its
    // position is not fixed.
    StyledWidget& widget =
        show("* { margin: 2; outer-margin-left: 3; width: 50; min-height: 7; max-height: 9; z-index: 4 }");
    EXPECT_EQ(2, widget.margins().left);
    EXPECT_EQ(3, widget.outerMargins().left);
    EXPECT_EQ((GP::Size{50, 9}), widget.size());
    EXPECT_EQ(4, widget.zIndex());
    EXPECT_TRUE(widget.hasFlag(WidgetFlags::PaintBeforeChildren));
    EXPECT_FALSE(widget.hasFlag(WidgetFlags::FixedPosition));

    // Setting x alone gives position (5, 0) and marks the position fixed. draw_foreground: true
    // moves the painting after the children.
    show("* { x: 5; draw_foreground: true }");
    EXPECT_EQ((GP::Point{5, 0}), m_widget->position());
    EXPECT_TRUE(m_widget->hasFlag(WidgetFlags::FixedPosition));
    EXPECT_TRUE(m_widget->hasFlag(WidgetFlags::PaintAfterChildren));
    EXPECT_FALSE(m_widget->hasFlag(WidgetFlags::PaintBeforeChildren));

    // width: no leaves a maximum width of 0.
    show("* { width: no; height: auto }");
    EXPECT_EQ(0, m_widget->maximumSize().width);
}

// A 100 x 40 picture of four frames stacked vertically.
std::shared_ptr<UIA::Picture> strip(std::uint32_t fixedFlags) {
    auto picture = std::make_shared<UIA::Picture>();
    picture->resize(100, 40, true);
    // All 4000 pixels get one opaque colour, so any point drawn from the picture can be checked
    // against 0xFF3366CC.
    for (int i = 0; i < 100 * 40; ++i)
        picture->pixels()[i] = 0xFF3366CC;
    // With four frames in orientation 1, each frame is 100 x 10; the size cases below rely on
    // this.
    picture->setFrameOrientation(1);
    picture->setFrameCount(4);
    // Fixed edges of 2 are set only on the axes the flags name, and the matching fixed flags are
    // set from the same bits. The patch masks are computed last, once every edge and flag is in
    // place.
    if (fixedFlags & UIA::PictureProperties::kFixedTopBottom) {
        picture->setFixedTop(2);
        picture->setFixedBottom(2);
    }
    if (fixedFlags & UIA::PictureProperties::kFixedLeftRight) {
        picture->setFixedLeft(2);
        picture->setFixedRight(2);
    }
    picture->setFixedTopBottom((fixedFlags & UIA::PictureProperties::kFixedTopBottom) != 0);
    picture->setFixedLeftRight((fixedFlags & UIA::PictureProperties::kFixedLeftRight) != 0);
    picture->computePatchMasks();
    return picture;
}

TEST_F(PainterTest, APictureFixesTheSizeOfItsAxesWithoutNineSliceMargins) {
    struct Case {
        std::uint32_t fixed;
        const char* extra;
        GP::Size size;
    };
    // Each frame is 100 x 10 and the margin is 2. With nothing fixed, the widget is the frame plus
    // both margins, 104 x 14; picture-includes-margin makes it the frame alone, 100 x 10. With
    // left and right fixed, width 60 is honoured while the height stays 14. With both axes fixed,
    // 60 x 30 is taken as written.
    const Case cases[] = {
        {0, "", {104, 14}},
        {0, "picture-includes-margin: true", {100, 10}},
        {UIA::PictureProperties::kFixedLeftRight, "width: 60", {60, 14}},
        {UIA::PictureProperties::kFixedTopBottom | UIA::PictureProperties::kFixedLeftRight,
         "width: 60; height: 30",
         {60, 30}},
    };
    for (const Case& c : cases) {
        // Each case builds its own parser, so no picture rule from an earlier case is carried
        // along; applyParsed hands this one to the fixture's sheet.
        StyleParser2 parser;
        ASSERT_TRUE(parser.processString((std::string("* { margin: 2; ") + c.extra + " }").c_str()));
        std::shared_ptr<UIA::Picture> made = strip(c.fixed);
        // A picture cannot be written in sheet text, so it enters through addRule as a
        // LazyPicture. The LazyPicture ignores its float argument and returns the strip made for
        // this case.
        addRule(
            parser, "*", Names::picture,
            {LazyPicture([made](float) { return std::shared_ptr<const UIA::Picture>(made); }), Property::UnitPicture});
        m_sheet->applyParsed(parser);
        // A new widget is rooted after the rules are applied, so its size comes from this case's
        // sheet.
        m_widget = std::make_shared<StyledWidget>("Button");
        m_pane->setRootWidget(m_widget, "button");
        settle();
        EXPECT_EQ(c.size, m_widget->size()) << c.extra << " fixed " << c.fixed;
    }
    // The picture is drawn inside the margins.
    paint();
    // After the last case the widget is 60 x 30 with a margin of 2. (30, 10) lies inside the
    // margins and shows the picture; (1, 10) lies in the left margin and keeps the cleared value
    // 0.
    EXPECT_EQ(0xFF3366CCu, pixel(30, 10));
    EXPECT_EQ(0u, pixel(1, 10));
}

// tile.png: 32 x 32, its alpha rising from 0 in the first column to 255 in
// the last; its colour runs from red at the top to blue at the bottom.

TEST_F(PainterTest, ADyeMaskPaintsTheDyeColourThroughItsAlpha) {
    // The dye keeps the alpha of what is there: an opaque black background.
    constexpr std::uint32_t Black = 0xFF000000;
    show("* { background-color: #000000; dye-mask: url(\"tile.png\"); dye-color: #0000FF }\n"
         "*:over { dye-color: #00FF00 }\n");
    paint();
    EXPECT_EQ(0xFF0000FFu, pixel(31, 5)) << "full alpha: the dye colour itself";
    EXPECT_EQ(Black, pixel(0, 5)) << "no alpha: the background";
    EXPECT_EQ(Black, pixel(32, 5)) << "drawn once, at the widget's corner";
    // Column 16 of the tile has partial alpha. Only the blue channel may fall strictly between 0
    // and 255, while alpha stays full and red and green stay 0.
    const std::uint32_t half = pixel(16, 5);
    EXPECT_EQ(0xFF000000u, half & 0xFFFFFF00u) << "blue over black, nothing else";
    EXPECT_GT(half & 0xFF, 0u);
    EXPECT_LT(half & 0xFF, 255u);

    // Hover switches to the :over rule's dye colour #00FF00.
    m_pane->setHover(m_widget);
    paint();
    EXPECT_EQ(0xFF00FF00u, pixel(31, 5)) << "the dye colour of the state, without a restyle";

    // relative-left 2 shifts the 32-wide tile to columns 2 to 33. Column 33 takes the tile's last,
    // fully opaque column, and column 34 falls outside the tile.
    show("* { background-color: #000000; dye-mask: url(\"tile.png\"); dye-color: #0000FF; relative-left: 2 }");
    paint();
    EXPECT_EQ(0xFF0000FFu, pixel(33, 5)) << "moved with the picture displacement";
    EXPECT_EQ(Black, pixel(34, 5));

    // Without a dye colour, or with "dye-mask: no", not one pixel differs from the black
    // background.
    show("* { background-color: #000000; dye-mask: url(\"tile.png\") }");
    paint();
    EXPECT_EQ(0, inked({0, 0, kWidth, kHeight}, Black)) << "without a dye colour nothing shows";
    show("* { background-color: #000000; dye-mask: no; dye-color: #0000FF }");
    paint();
    EXPECT_EQ(0, inked({0, 0, kWidth, kHeight}, Black));
}

TEST_F(PainterTest, TheFrameAndThePictureOffsetFollowTheState) {
    // Two frames of 32 x 16; the widget takes the frame's size.
    show("* { image: url(\"tile.png\"); animations: 2 }\n"
         "*:over { animation-index: 1; relative-left: -5 }\n");
    // animations: 2 splits the 32 x 32 tile into two frames of 32 x 16, and the widget takes that
    // size.
    ASSERT_EQ((GP::Size{32, 16}), m_widget->size());
    // The restyle count is taken before any state change and compared at the end. This proves that
    // the frame and offset changes come without a new styling pass.
    const int restyles = m_widget->restyles;
    paint();
    EXPECT_EQ(0xFFFF0008u, pixel(31, 0)) << "frame 0, top row: red";
    // On hover, frame 1 is shown and relative-left -5 moves it, so its top-right pixel lands in
    // column 26 and column 31 is left clear.
    m_pane->setHover(m_widget);
    paint();
    EXPECT_EQ(0xFF04FF00u, pixel(26, 0)) << "frame 1 (green), five to the left";
    EXPECT_EQ(0u, pixel(31, 0));
    m_pane->setHover(nullptr);
    paint();
    EXPECT_EQ(0xFFFF0008u, pixel(31, 0)) << "back without a restyle";
    EXPECT_EQ(restyles, m_widget->restyles);
}

// A frame index the picture does not have paints its nearest frame: the
// first below, the last above, whatever the number.
TEST_F(PainterTest, AFrameIndexOutsideThePicturePaintsItsNearestFrame) {
    const struct {
        const char* index;
        std::uint32_t topRight;
    } rows[] = {
        {"0", 0xFFFF0008u},          {"1", 0xFF04FF00u},  {"2", 0xFF04FF00u},
        {"2147483647", 0xFF04FF00u}, {"-1", 0xFFFF0008u}, {"-2147483648", 0xFFFF0008u},
    };
    // Each index, including both int32 limits, is shown in a fresh widget. The size check confirms
    // the frame size does not depend on the index.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        show(
            ("* { image: url(\"tile.png\"); animations: 2; animation-index: " + std::string(row.index) + " }").c_str());
        ASSERT_EQ((GP::Size{32, 16}), m_widget->size());
        paint();
        EXPECT_EQ(row.topRight, pixel(31, 0));
    }
}

}  // namespace
}  // namespace VM::VWL
