// A small tree of every widget of the toolkit, styled by a sheet and painted
// into a canvas, written as a picture a person can open
// (pictures/demonstration-tree.png beside the test program).

#include "WidgetTestSupport.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/Bar.h"
#include "vm/vwl/Button.h"
#include "vm/vwl/Label.h"
#include "vm/vwl/MultilineLabel.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

namespace VM::VWL {
namespace {

using Testing::VwlFixture;

using DemonstrationTree = VwlFixture;

// The expectations below come from these numbers. The page Bar has a margin of 10 and spacing of
// 6. The row whose id is "buttons" overrides these with margin 0 and spacing 8, and it has no
// background. Labels are 22 high and buttons are 90 by 26. So the title sits at (10, 10) and is
// 300 - 2 * 10 = 280 wide.
const char* const kSheet =
    "Bar { background-color: #FF1E2328; margin: 10; spacing: 6; }\n"
    "Bar#buttons { background-color: no; margin: 0; spacing: 8; }\n"
    "Label { foreground-color: #FFFFFFFF; height: 22; }\n"
    "MultilineLabel { foreground-color: #FFB0B8C0; line-spacing: 1; }\n"
    "Button { width: 90; height: 26; background-color: #FF3A4450; background-border-color: #FF8090A0;\n"
    "         foreground-color: #FFFFFFFF; horizontal-alignment: center; }\n"
    "Button:down { background-color: #FF2A3038; }\n"
    "Button:over { background-color: #FF4A5868; }\n";

// This is the page Bar's background-color from the sheet, so any pixel that no child covers reads
// this value.
constexpr std::uint32_t kBackground = 0xFF1E2328;

// Pixels other than the page's background inside a widget's rectangle.
int inkIn(const UIA::Picture& picture, const Widget& widget, std::uint32_t background) {
    // Each pixel's comparison adds 1 when it differs from the background. The count is over the
    // widget's rect(), read in the picture's own coordinates.
    int ink = 0;
    const GP::Rect r = widget.rect();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            ink += Testing::pixelAt(picture, x, y) != background;
    return ink;
}

TEST_F(DemonstrationTree, ABarWithLabelsAndButtonsIsLaidOutAndPainted) {
    // The sheet goes into the global sheet before the tree is built. If it does not parse, the
    // ASSERT stops the test, since every size checked below comes from it.
    ASSERT_TRUE(StyleSheetManager::instance().globalSheet().processString(kSheet));
    auto page = std::make_shared<Bar>();
    // With Edge::Bottom the children follow each other downward, as the positions checked below
    // show.
    page->init(Edge::Bottom, nullptr);
    auto title = std::make_shared<Label>();
    title->init("Firmware update", nullptr);
    auto message = std::make_shared<MultilineLabel>();
    // With auto height, the label's height follows its wrapped lines, as checked further down.
    message->setAutoHeight(true);
    message->setText("The controller is connected. Click UPDATE to write the new firmware; "
                     "do not unplug it while the update runs.");
    auto buttons = std::make_shared<Bar>();
    // The row lays its buttons out with Edge::Right. Auto breadth makes the row 26 high, the
    // height of its buttons.
    buttons->init(Edge::Right, nullptr)->setAutoBreadth();
    auto rescan = std::make_shared<Button>();
    rescan->init("RESCAN", nullptr);
    auto update = std::make_shared<Button>();
    update->init("UPDATE", nullptr);
    // The ids matter: "buttons" given to the row below is what the Bar#buttons selector matches.
    buttons->addChild(rescan, "rescan");
    buttons->addChild(update, "update");
    page->addChild(title, "title");
    page->addChild(message, "message");
    // The order of addChild is the order down the page: title, message, then buttons.
    page->addChild(buttons, "buttons");

    Pane pane;
    BackgroundDrawingCanvas canvas;
    const GP::Size size{300, 150};
    canvas.resize(size);
    pane.setSize(size);
    pane.setRootWidget(page, "page");
    GP::Region dirty;
    // This pass lays the tree out; its dirty region is not needed. The paint after it uses an
    // empty region with PaintAll and draws the whole 300 by 150 canvas.
    pane.updateAndCollect(dirty);
    pane.paint(canvas, GP::Region(), Pane::PaintAll);
    const UIA::Picture& picture = *canvas.picture();
    Testing::writePicture(picture, "demonstration-tree");

    EXPECT_EQ((GP::Point{10, 10}), title->absolutePosition());
    EXPECT_EQ((GP::Size{280, 22}), title->size());
    EXPECT_GE(message->lineCount(), 2u) << "the message wraps at the page's content width";
    EXPECT_EQ(message->pitch() * static_cast<int>(message->lineCount()), message->size().height);
    // 10 (margin) + 22 (title height) + 6 (spacing) = 38.
    EXPECT_EQ(38, message->absolutePosition().y);
    EXPECT_EQ(38 + message->size().height + 6, buttons->absolutePosition().y);
    EXPECT_EQ(26, buttons->size().height) << "the row's breadth follows its buttons";
    // The row starts at the page margin, x 10. UPDATE follows the 90-wide RESCAN after the row's
    // spacing of 8, so its x is 108.
    EXPECT_EQ((GP::Point{10 + 90 + 8, buttons->absolutePosition().y}), update->absolutePosition());

    // (2, 2) lies inside the page's 10-pixel margin, so only the page background shows there.
    EXPECT_EQ(kBackground, Testing::pixelAt(picture, 2, 2));
    // A button's corner pixel carries its background-border-color.
    EXPECT_EQ(0xFF8090A0u, Testing::pixelAt(picture, rescan->rect().left, rescan->rect().top)) << "a button's frame";
    // Three pixels inside the frame is the fill, the plain Button background-color and not the
    // :over or :down one.
    EXPECT_EQ(0xFF3A4450u, Testing::pixelAt(picture, rescan->rect().left + 3, rescan->rect().top + 3));
    EXPECT_GT(inkIn(picture, *title, kBackground), 20) << "the title's text";
    EXPECT_GT(inkIn(picture, *message, kBackground), 100) << "the message's lines";
    // The rectangle is trimmed by one pixel on each side so the frame is left out. Any pixel
    // inside it that differs from the fill is then text.
    const GP::Rect inner{update->rect().left + 1, update->rect().top + 1, update->rect().right - 1,
                         update->rect().bottom - 1};
    int text = 0;
    for (int y = inner.top; y < inner.bottom; ++y)
        for (int x = inner.left; x < inner.right; ++x)
            text += Testing::pixelAt(picture, x, y) != 0xFF3A4450u;
    EXPECT_GT(text, 20) << "the button's text";
}

}  // namespace
}  // namespace VM::VWL
