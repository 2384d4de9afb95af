// Labels and multi-line labels in a pane: cleaned texts, wrapping with the
// font's own widths, the height that follows the lines, the ".." of a text
// that does not fit, vertical alignment and sizing a label to its text.

#include "FreeTypeReference.h"
#include "WidgetTestSupport.h"

#include "vm/uia/Font.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/Label.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/MultilineLabel.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace VM::VWL {
namespace {

using Testing::FreeTypeReference;
using Testing::makeWidget;
using Testing::PaintedWidget;
using Testing::VwlFixture;

class CountingLabel : public MultilineLabel {
public:
    void wrapText() override {
        ++wraps;
        MultilineLabel::wrapText();
    }
    int wraps = 0;
};

// A black root with one multi-line label at (0, 0), and the canvas it paints into.
struct Stage {
    Stage(const std::string& sheet, GP::Size labelSize, GP::Size paneSize = {120, 100}) {
        EXPECT_TRUE(StyleSheetManager::instance().globalSheet().processString(sheet.c_str())) << sheet;
        root = makeWidget(0xFF000000, {0, 0, paneSize.width, paneSize.height});
        label = std::make_shared<CountingLabel>();
        root->addChild(label, "label");
        label->setSize(labelSize);
        canvas.resize(paneSize);
        pane.setSize(paneSize);
        pane.setRootWidget(root, "root");
        layout();
    }
    void layout() {
        GP::Region dirty;
        pane.updateAndCollect(dirty);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        for (std::size_t i = 0; i < label->lineCount(); ++i)
            all.push_back(label->line(i));
        return all;
    }
    // The whole pane painted; every pixel as the canvas holds it.
    std::vector<std::uint32_t> paint() {
        layout();
        pane.paint(canvas, GP::Region(), Pane::PaintAll);
        const UIA::Picture& picture = *canvas.picture();
        return std::vector<std::uint32_t>(picture.pixels(), picture.pixels() + picture.width() * picture.height());
    }

    Pane pane;
    BackgroundDrawingCanvas canvas;
    std::shared_ptr<PaintedWidget> root;
    std::shared_ptr<CountingLabel> label;
};

const char* const kWhiteText = "MultilineLabel { foreground-color: #FFFFFFFF; }";

class TextWidgets : public VwlFixture {
protected:
    void SetUp() override {
        VwlFixture::SetUp();
        font = managerContainer()->getFont(defaultFontDescription());
        ASSERT_NE(nullptr, font) << "font resource 1 missing";
        ASSERT_TRUE(reference.loaded()) << VWL_TEST_FONT;
        font->setScale(1.0f);
        lineHeight = font->lineHeight();
    }
    // A sheet whose line spacing makes the pitch of a multi-line label the given value.
    std::string sheetWithPitch(int pitch, const std::string& more = std::string()) const {
        return "MultilineLabel { foreground-color: #FFFFFFFF; line-spacing: " + std::to_string(pitch - lineHeight) +
               "; " + more + " }";
    }

    UIA::Font* font = nullptr;
    int lineHeight = 0;
    FreeTypeReference reference{12};
};

TEST_F(TextWidgets, SetTextDropsInvalidBytesAndControlCharactersButKeepsLineFeeds) {
    const struct {
        std::string given, kept;
    } cases[] = {
        {"a\tb\rc\nd", "abc\nd"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF byte", "bad byte"},
        {"surrogate \xED\xA0\x80!", "surrogate !"},
        {std::string("nul\0end", 7), "nulend"},
    };
    for (const auto& c : cases) {
        auto label = std::make_shared<MultilineLabel>();
        label->setText(c.given);
        EXPECT_EQ(c.kept, label->text()) << c.given;
    }
}

TEST_F(TextWidgets, TheSameTextIsNotWrappedAgain) {
    Stage stage(kWhiteText, {100, 40});
    stage.label->setText("one two");
    const int wraps = stage.label->wraps;
    stage.label->setText("one two");
    EXPECT_EQ(wraps, stage.label->wraps);
    stage.label->setText("one\t two\r");
    EXPECT_EQ(wraps, stage.label->wraps) << "cleaned, it is the text already held";
    stage.label->setText("one three");
    EXPECT_EQ(wraps + 1, stage.label->wraps);
}

TEST_F(TextWidgets, LinesFollowTheContentWidthAndItsChanges) {
    const int width = reference.width("abc d") - 1;
    Stage stage(kWhiteText, {width + 7, 40});
    stage.label->setMargins(3, 0, 4, 0);
    stage.label->setText("abc def");
    stage.layout();
    EXPECT_EQ((std::vector<std::string>{"abc ", "def"}), stage.lines());
    EXPECT_EQ(width, stage.label->wrapWidth());

    stage.label->setSize({reference.width("abc def") + 7, 40});
    stage.layout();
    EXPECT_EQ((std::vector<std::string>{"abc def"}), stage.lines()) << "wrapped again for the wider box";

    auto detached = std::make_shared<MultilineLabel>();
    detached->setText("abc def");
    EXPECT_EQ(1u, detached->lineCount()) << "without a pane the lines wait for the next wrap";
    EXPECT_EQ("", detached->line(0));
}

// Lines wrapped in a pane stay when the label leaves it; a shorter text
// given then must not be read past its end.
TEST_F(TextWidgets, ALabelThatLeftItsPaneReadsItsLinesWithinANewShorterText) {
    Stage stage(kWhiteText, {100, 40});
    stage.label->setText("first line\nsecond line\nthird");
    stage.layout();
    ASSERT_EQ(3u, stage.label->lineCount());
    stage.root->removeChildAt(stage.root->indexOfChild(stage.label.get()));
    ASSERT_EQ(nullptr, stage.label->pane());
    stage.label->setText("short");
    std::vector<std::string> lines;
    EXPECT_NO_THROW(lines = stage.lines());
    EXPECT_EQ((std::vector<std::string>{"short", "", ""}), lines) << "the old starts, cut to the new text";
    stage.root->addChild(stage.label, "label");
    stage.layout();
    EXPECT_EQ((std::vector<std::string>{"short"}), stage.lines()) << "wrapped again in the pane";
}

TEST_F(TextWidgets, AutoHeightFollowsTheLinesUpToTheMaximum) {
    Stage stage(sheetWithPitch(14), {100, 5});
    stage.label->setAutoHeight(true);
    stage.label->setText("a\nb\nc");
    stage.layout();
    EXPECT_EQ(14, stage.label->pitch());
    EXPECT_EQ(42, stage.label->size().height);
    stage.label->setMaximumSize({0, 30});
    stage.label->setText("a\nb\nd");
    stage.layout();
    EXPECT_EQ(30, stage.label->size().height);
    stage.label->setText("");
    stage.layout();
    EXPECT_EQ(14, stage.label->size().height) << "the empty text is one line";
}

TEST_F(TextWidgets, ASheetWithoutLineSpacingResetsIt) {
    Stage stage(sheetWithPitch(20), {100, 40});
    EXPECT_EQ(20 - lineHeight, stage.label->lineSpacing());
    ASSERT_TRUE(StyleSheetManager::instance().globalSheet().processString(kWhiteText));
    stage.label->markRestyle();
    stage.label->invalidateLayout();
    stage.layout();
    EXPECT_EQ(0, stage.label->lineSpacing());
    EXPECT_EQ(lineHeight, stage.label->pitch());
}

// Five lines of pitch p in a box 3p + 8 high: two lines, the third with "..",
// nothing of the last two; the same pixels as the three lines drawn plainly.
// (The font draws nothing in a line box lower than its ascent, so the pitch
// is the font's own line height.)
TEST_F(TextWidgets, ATextThatDoesNotFitEndsWithTwoDots) {
    const int p = lineHeight;
    Stage cut(kWhiteText, {100, 3 * p + 8}, {120, 4 * p});
    cut.label->setText("ab\ncd\nef\ngh\nij");
    Stage plain(kWhiteText, {100, 3 * p + 8}, {120, 4 * p});
    plain.label->setText("ab\ncd\nef..");
    const auto cutPixels = cut.paint();
    ASSERT_NE(0, std::count_if(cutPixels.begin(), cutPixels.end(), [](std::uint32_t x) { return x != 0xFF000000; }))
        << "text is drawn";
    EXPECT_EQ(plain.paint(), cutPixels);
    Stage bare(kWhiteText, {100, 3 * p + 8}, {120, 4 * p});
    bare.label->setText("ab\ncd\nef");
    EXPECT_NE(bare.paint(), cutPixels) << "the dots are drawn";
    Stage tall(kWhiteText, {100, 4 * p}, {120, 4 * p});
    tall.label->setText("ab\ncd\nef\ngh\nij");
    Stage four(kWhiteText, {100, 4 * p}, {120, 4 * p});
    four.label->setText("ab\ncd\nef\ngh..");
    EXPECT_EQ(four.paint(), tall.paint()) << "a box 4p high shows three lines and the dots on the fourth";
}

// A label exactly as high as its lines shows them all, as one with auto height does.
TEST_F(TextWidgets, LinesThatEndExactlyAtTheBottomAreShown) {
    const int p = lineHeight;
    Stage exact(kWhiteText, {100, 2 * p});
    exact.label->setText("ab\ncd");
    Stage automatic(kWhiteText, {100, 5});
    automatic.label->setAutoHeight(true);
    automatic.label->setText("ab\ncd");
    const auto pixels = automatic.paint();
    ASSERT_EQ(2 * p, automatic.label->size().height);
    EXPECT_EQ(pixels, exact.paint());
}

// Two lines of pitch p in a content height of 2p + 13: centred 6 lower, at the bottom 13.
TEST_F(TextWidgets, VerticalAlignmentMovesTheLinesDown) {
    const int p = lineHeight;
    const GP::Size box{100, 2 * p + 13};
    Stage top(kWhiteText, box);
    top.label->setText("Ag\nyQ");
    const auto topPixels = top.paint();
    ASSERT_NE(0, std::count_if(topPixels.begin(), topPixels.end(), [](std::uint32_t x) { return x != 0xFF000000; }));
    const struct {
        const char* word;
        int shift;
    } cases[] = {{"center", 6}, {"bottom", 13}, {"top", 0}, {"middle", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        Stage moved(std::string("MultilineLabel { foreground-color: #FFFFFFFF; vertical-alignment: ") + c.word + "; }",
                    box);
        moved.label->setText("Ag\nyQ");
        const auto pixels = moved.paint();
        const int width = 120;
        int differences = 0;
        for (int y = 0; y < box.height; ++y)
            for (int x = 0; x < box.width; ++x) {
                const std::uint32_t expected = y >= c.shift ? topPixels[(y - c.shift) * width + x] : 0xFF000000;
                differences += pixels[y * width + x] != expected;
            }
        EXPECT_EQ(0, differences);
    }
}

// "abc def abc def" wrapped after the first blank that follows "def"; each
// line is placed on its own, its trailing blank included.
TEST_F(TextWidgets, WrappedLinesAreAlignedRightOrCentredEachOnItsOwn) {
    const int width = reference.width("abc def a") - 1;
    const std::string text = "abc def abc def";
    const struct {
        const char* word;
        // Where the advance box of a line of the given width starts.
        int (*start)(int lineWidth, int boxWidth);
    } cases[] = {
        {"left", [](int, int) { return 0; }},
        {"right", [](int line, int box) { return box - line; }},
        {"center", [](int line, int box) { return (box - line) / 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const int p = lineHeight;
        Stage stage(std::string("MultilineLabel { foreground-color: #FFFFFFFF; horizontal-alignment: ") + c.word +
                        "; }",
                    {width, 4 * p}, {width, 4 * p});
        stage.label->setText(text);
        const auto pixels = stage.paint();
        const std::vector<std::string> lines = stage.lines();
        ASSERT_EQ((std::vector<std::string>{"abc def ", "abc def"}), lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(lines[i]);
            int left = width, right = 0;
            for (int y = static_cast<int>(i) * p; y < static_cast<int>(i + 1) * p; ++y)
                for (int x = 0; x < width; ++x)
                    if (pixels[static_cast<std::size_t>(y * width + x)] != 0xFF000000) {
                        left = std::min(left, x);
                        right = std::max(right, x + 1);
                    }
            ASSERT_LT(left, right) << "the line is drawn";
            // The ink of "abc def" sits within a pixel or two of its advance box.
            const int start = c.start(reference.width(lines[i]), width);
            EXPECT_NEAR(start, left, 2);
            EXPECT_NEAR(start + reference.width("abc def"), right, 2);
        }
    }
}

TEST_F(TextWidgets, ALabelWithAutoSizeTakesTheSizeOfItsText) {
    ASSERT_TRUE(StyleSheetManager::instance().globalSheet().processString(
        "Label { foreground-color: #FFFFFFFF; margin-left: 2; margin-right: 3; margin-top: 1; margin-bottom: 4; }"));
    Pane pane;
    auto root = makeWidget(0xFF000000, {0, 0, 200, 100});
    auto label = std::make_shared<Label>();
    label->init("ab\nabcd", nullptr);
    label->setMinimumSize({0, 0});
    root->addChild(label, "label");
    pane.setSize({200, 100});
    pane.setRootWidget(root, "root");
    label->setAutoSize(true);
    GP::Region dirty;
    pane.updateAndCollect(dirty);
    EXPECT_EQ((GP::Size{reference.width("abcd") + 5, 2 * lineHeight + 5}), label->size());
    label->changeText("a");
    EXPECT_EQ((GP::Size{reference.width("a") + 5, lineHeight + 5}), label->size());
}

}  // namespace
}  // namespace VM::VWL
