// Bar layout as tables: where each child lands and how big it becomes for the
// four directions, margins, spacing, hidden, fixed and flexible children, and
// the breadth a bar takes from its children.

#include "WidgetTestSupport.h"

#include "vm/vwl/Bar.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include "StyleTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace VM::VWL {
namespace {

using Testing::makeWidget;
using Testing::PaintedWidget;
using Testing::VwlFixture;

using BarLayout = VwlFixture;

// A bar whose spacing a test sets, as the sheet's "spacing" would, and whose
// minimum size init's 18 x 18 does not hold, as a sheet's "min-height" would.
class TestBar : public Bar {
public:
    // init runs with no style class. m_spacing is set directly, as the sheet would. The minimum is
    // cleared so small bar sizes in the tables are not raised to 18.
    static std::shared_ptr<TestBar> make(std::int32_t direction, std::int32_t spacing = 0) {
        auto bar = std::make_shared<TestBar>();
        bar->init(direction, nullptr);
        bar->setMinimumSize({0, 0});
        bar->m_spacing = spacing;
        return bar;
    }
};

// The brace lists in the tables follow this field order: size, outer margins, visible, fixed. For
// example, {{10, 10}, {}, false} is a hidden 10 x 10 child.
struct ChildSpec {
    GP::Size size;
    Widget::Box outer{};
    bool visible = true;
    bool fixed = false;
};

struct Placement {
    GP::Point position;
    GP::Size size;
    // Equality and the printer below let EXPECT_EQ compare whole vectors of placements and print
    // them readably when they differ.
    bool operator==(const Placement& o) const { return position == o.position && size == o.size; }
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "(" << p.position.x << "," << p.position.y << " " << p.size.width << "x" << p.size.height << ")";
}

// Field order in the tables: name, direction (the edge the children advance towards), bar size,
// margins, spacing, flexible child index (-1 for none), children, expected placements.
struct LayoutCase {
    const char* name;
    std::int32_t direction;
    GP::Size bar;
    Widget::Box margins;
    std::int32_t spacing;
    std::int32_t flexible;
    std::vector<ChildSpec> children;
    std::vector<Placement> expected;
};

// Children start at (-1, -1) so that a child the layout skips shows it.
std::vector<Placement> runLayout(const LayoutCase& c) {
    auto bar = TestBar::make(c.direction, c.spacing);
    bar->setSize(c.bar);
    bar->setMargins(c.margins.left, c.margins.top, c.margins.right, c.margins.bottom);
    bar->setFlexibleChild(c.flexible);
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        const ChildSpec& s = c.children[i];
        // The rectangle is left, top, right, bottom, so each child starts at (-1, -1) with its
        // spec's size.
        auto child = makeWidget(0, {-1, -1, -1 + s.size.width, -1 + s.size.height});
        child->setOuterMargins(s.outer);
        child->setVisible(s.visible);
        child->setFixedPosition(s.fixed);
        bar->addChild(child, "c" + std::to_string(i));
    }
    // layout runs directly, with no pane. Expected positions are relative to the bar's content box
    // inside its margins.
    bar->layout();
    std::vector<Placement> placements;
    for (const auto& child : bar->children())
        placements.push_back({child->position(), child->size()});
    return placements;
}

TEST_F(BarLayout, ChildrenFollowTheDirectionWithMarginsAndSpacing) {
    // Traces: margins of 5 on a bar of 100 leave 90, so the second child goes to 20 + 4 = 24.
    // Bottom to top starts at 90 - 20 = 70, then 70 - 4 - 30 = 36. Right to left gives 200 - 50 =
    // 150, then 150 - 10 - 20 = 120. Outer margins {2, 3, 4, 5} give breadth 40 - 3 - 5 = 32, and
    // the next child starts at 2 + 10 + 4 + 1 = 17. From the far end with margins {1, 2, 3, 4}: 96
    // - 4 - 10 = 82 and breadth 34 - 3 - 5 = 26.
    const LayoutCase cases[] = {
        {"top to bottom in a content box of 90",
         Edge::Bottom,
         {100, 100},
         {5, 5, 5, 5},
         4,
         -1,
         {{{10, 20}}, {{10, 30}}},
         {{{0, 0}, {90, 20}}, {{0, 24}, {90, 30}}}},
        {"bottom to top from the content length",
         Edge::Top,
         {100, 100},
         {5, 5, 5, 5},
         4,
         -1,
         {{{10, 20}}, {{10, 30}}},
         {{{0, 70}, {90, 20}}, {{0, 36}, {90, 30}}}},
        {"left to right",
         Edge::Right,
         {200, 50},
         {0, 0, 0, 0},
         10,
         -1,
         {{{50, 5}}, {{20, 5}}},
         {{{0, 0}, {50, 50}}, {{60, 0}, {20, 50}}}},
        {"right to left from the content width",
         Edge::Left,
         {200, 50},
         {0, 0, 0, 0},
         10,
         -1,
         {{{50, 5}}, {{20, 5}}},
         {{{150, 0}, {50, 50}}, {{120, 0}, {20, 50}}}},
        {"outer margins move a child and shrink its breadth",
         Edge::Right,
         {100, 40},
         {0, 0, 0, 0},
         1,
         -1,
         {{{10, 5}, {2, 3, 4, 5}}, {{10, 5}}},
         {{{2, 3}, {10, 32}}, {{17, 0}, {10, 40}}}},
        {"outer margins from the far end",
         Edge::Left,
         {100, 40},
         {1, 2, 3, 4},
         0,
         -1,
         {{{10, 5}, {2, 3, 4, 5}}, {{10, 5}}},
         {{{82, 3}, {10, 26}}, {{70, 0}, {10, 34}}}},
        {"a hidden child is skipped and takes no spacing",
         Edge::Bottom,
         {50, 100},
         {0, 0, 0, 0},
         5,
         -1,
         {{{10, 10}}, {{10, 10}, {}, false}, {{10, 10}}},
         {{{0, 0}, {50, 10}}, {{-1, -1}, {10, 10}}, {{0, 15}, {50, 10}}}},
        {"a fixed-position child is skipped",
         Edge::Right,
         {100, 20},
         {0, 0, 0, 0},
         5,
         -1,
         {{{10, 10}}, {{10, 10}, {}, true, true}, {{10, 10}}},
         {{{0, 0}, {10, 20}}, {{-1, -1}, {10, 10}}, {{15, 0}, {10, 20}}}},
        {"the flexible child takes what the others leave",
         Edge::Right,
         {200, 30},
         {0, 0, 0, 0},
         10,
         2,
         {{{50, 5}}, {{20, 5}}, {{1, 5}}},
         {{{0, 0}, {50, 30}}, {{60, 0}, {20, 30}}, {{90, 0}, {110, 30}}}},
        {"a flexible child first, vertical, with margins",
         Edge::Bottom,
         {40, 100},
         {2, 3, 2, 5},
         4,
         0,
         {{{5, 1}, {0, 1, 0, 2}}, {{5, 20}}, {{5, 10}, {}, false}},
         {{{0, 1}, {36, 65}}, {{0, 72}, {36, 20}}, {{-1, -1}, {5, 10}}}},
        {"a flexible position beyond the children does nothing",
         Edge::Right,
         {100, 10},
         {0, 0, 0, 0},
         0,
         5,
         {{{10, 5}}},
         {{{0, 0}, {10, 10}}}},
        {"an unknown direction arranges nothing",
         2,
         {100, 100},
         {0, 0, 0, 0},
         0,
         0,
         {{{10, 5}}},
         {{{-1, -1}, {10, 5}}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Flexible traces: 200 - 50 - 20 - 2 * 10 = 110, starting at 90. In the vertical case the
        // content is 36 x 92, so 92 - 20 - 4 - 1 - 2 = 65. The hidden third child takes no
        // spacing, and the next child starts at 1 + 65 + 2 + 4 = 72.
        EXPECT_EQ(c.expected, runLayout(c));
    }
}

// A maximum of 0 on one axis sets no limit there. The narrow child keeps its width of 10 while its
// breadth of 40 is clamped to 15. The flexible child is offered 100 - 10 = 90 but stops at 60, and
// its height fills the 40.
TEST_F(BarLayout, LimitsOfAChildClampTheBreadthAndTheFlexibleLength) {
    auto bar = TestBar::make(Edge::Right);
    bar->setSize({100, 40});
    auto narrow = makeWidget(0, {0, 0, 10, 10});
    narrow->setMaximumSize({0, 15});
    auto flexible = makeWidget(0, {0, 0, 10, 10});
    flexible->setMaximumSize({60, 0});
    bar->addChild(narrow, "narrow");
    bar->addChild(flexible, "flexible");
    bar->setFlexibleChild(1);
    bar->layout();
    EXPECT_EQ((GP::Size{10, 15}), narrow->size());
    EXPECT_EQ((GP::Size{60, 40}), flexible->size()) << "90 asked, the maximum holds";
}

struct BreadthCase {
    const char* name;
    std::int32_t direction;
    Widget::Box margins;
    std::vector<ChildSpec> children;
    GP::Size expected;
};

TEST_F(BarLayout, BreadthFromChildrenTakesTheLargestExtent) {
    // A horizontal bar sets only its height and keeps its width of 80. Traces: the margins alone
    // give 2 + 4 = 6. The tallest child gives 10 + 2 + 3 = 15, plus 1 + 1, which is 17. The
    // vertical bar gives 20 + 1 + 1 = 22, plus 2 + 3, which is 27, and keeps its height of 60.
    const BreadthCase cases[] = {
        {"no children: the margins", Edge::Right, {1, 2, 3, 4}, {}, {80, 6}},
        {"hidden children do not count", Edge::Right, {0, 0, 0, 0}, {{{5, 30}, {}, false}}, {80, 0}},
        {"the tallest child with its outer margins",
         Edge::Right,
         {0, 1, 0, 1},
         {{{5, 10}, {0, 2, 0, 3}}, {{5, 14}}},
         {80, 17}},
        {"negative outer margins shrink an extent to 4, and 8 wins",
         Edge::Right,
         {0, 0, 0, 0},
         {{{5, 10}, {0, -3, 0, -3}}, {{5, 8}}},
         {80, 8}},
        {"a fixed-position child counts", Edge::Right, {0, 0, 0, 0}, {{{5, 12}, {}, true, true}, {{5, 8}}}, {80, 12}},
        {"a vertical bar takes the widest child",
         Edge::Bottom,
         {2, 0, 3, 0},
         {{{20, 5}, {1, 0, 1, 0}}, {{15, 5}}},
         {27, 60}},
    };
    for (const BreadthCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = TestBar::make(c.direction);
        bar->setSize({80, 60});
        bar->setMargins(c.margins.left, c.margins.top, c.margins.right, c.margins.bottom);
        for (std::size_t i = 0; i < c.children.size(); ++i) {
            const ChildSpec& s = c.children[i];
            auto child = makeWidget(0, {0, 0, s.size.width, s.size.height});
            child->setOuterMargins(s.outer);
            child->setVisible(s.visible);
            child->setFixedPosition(s.fixed);
            bar->addChild(child, "c" + std::to_string(i));
        }
        // Called directly, without a pane, so only the breadth rule is tested here.
        bar->styleBreadthFromChildren();
        EXPECT_EQ(c.expected, bar->size());
    }
}

// With auto length on a horizontal bar, setWidth is ignored and setHeight applies.
TEST_F(BarLayout, AutoLengthIgnoresSizesAlongTheDirectionOnly) {
    auto bar = TestBar::make(Edge::Right);
    bar->setSize({50, 20});
    bar->setAutoLength(true);
    bar->setWidth(70);
    bar->setHeight(30);
    EXPECT_EQ((GP::Size{50, 30}), bar->size());
    bar->setAutoBreadth();
    EXPECT_FALSE(bar->autoLength()) << "auto breadth turns auto length off";
    bar->setWidth(70);
    EXPECT_EQ(70, bar->size().width);
}

// In a pane the update pass lays bars out: a row with auto breadth is stretched
// by its vertical parent and follows its tallest child, also when that child
// grows later.
TEST_F(BarLayout, ThePanesUpdatePassLaysOutNestedBars) {
    // Trace: the row's height is its tallest child, 25. The vertical page stretches the row's
    // width to 200. below starts at y = 25 because the page's spacing is 0. right starts at 30 + 6
    // = 36.
    Pane pane;
    auto page = TestBar::make(Edge::Bottom);
    auto row = TestBar::make(Edge::Right, 6);
    row->setAutoBreadth();
    auto left = makeWidget(0, {0, 0, 30, 12});
    auto right = makeWidget(0, {0, 0, 40, 25});
    auto below = makeWidget(0, {0, 0, 10, 10});
    row->addChild(left, "left");
    row->addChild(right, "right");
    page->addChild(row, "row");
    page->addChild(below, "below");
    pane.setSize({200, 100});
    pane.setRootWidget(page, "page");
    GP::Region dirty;
    pane.updateAndCollect(dirty);

    EXPECT_EQ((GP::Size{200, 25}), row->size());
    EXPECT_EQ((GP::Point{0, 25}), below->position());
    EXPECT_EQ((GP::Point{36, 0}), right->position());
    EXPECT_EQ((GP::Size{30, 25}), left->size()) << "stretched across the row";
    EXPECT_EQ((GP::Point{36, 25}), (GP::Point{right->absolutePosition().x, below->absolutePosition().y}));

    // A child that grows is picked up by the next update pass, which grows the row and moves
    // below.
    right->setSize({40, 32});
    dirty = {};
    pane.updateAndCollect(dirty);
    EXPECT_EQ(32, row->size().height);
    EXPECT_EQ((GP::Point{0, 32}), below->position());
}

}  // namespace
}  // namespace VM::VWL

namespace VM::VWL {
namespace {

using Testing::DiagnosticsRecorder;

struct WarningCase {
    const char* name;
    const char* sheet;
    bool autoBreadth;
    bool autoLength;
    std::int32_t flexible;
    std::vector<std::string> messages;
};

// A horizontal bar "row" in a vertical page, styled by a sheet held in memory.
TEST_F(BarLayout, SizesTheSheetGivesButTheBarComputesAreReported) {
    const std::string where = "(StyleParser2::processString):3";
    // A horizontal row computes its height with auto breadth and its width with auto length. So a
    // width given with auto breadth is not reported. With auto length, both the flexible child and
    // the width are reported, in that order, and the messages must match exactly, including the
    // leading space.
    const WarningCase cases[] = {
        {"height given to an auto-breadth row",
         "\n\nBar#row { height: 40; }",
         true,
         false,
         -1,
         {"Layout contradiction - height of Bar row is given at line " + where +
          " of the stylesheet but also computed automatically by styleBreadthXXX!!!"}},
        {"width given to an auto-breadth row is no contradiction", "\n\nBar#row { width: 40; }", true, false, -1, {}},
        {"a flexible child and a width given to an auto-length row",
         "\n\nBar#row { width: 40; }",
         false,
         true,
         0,
         {" Layout contradiction - Bar row has a flexible element, but is also computed automatically by "
          "styleLengthXXX!!!",
          "Layout contradiction - width of Bar row is given at line " + where +
              " of the stylesheet but also computed automatically by styleLengthXXX!!!"}},
        {"nothing computed, nothing reported", "\n\nBar#row { height: 40; width: 40; }", false, false, 0, {}},
    };
    for (const WarningCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case stops if processString returns false, since its expectations depend on the rule
        // being loaded.
        ASSERT_TRUE(StyleSheetManager::instance().globalSheet().processString(c.sheet));
        // The recorder exists before the pane is built, so it holds the messages from the update
        // pass below.
        DiagnosticsRecorder recorder;
        Pane pane;
        auto page = TestBar::make(Edge::Bottom);
        auto row = TestBar::make(Edge::Right);
        if (c.autoBreadth)
            row->setAutoBreadth();
        row->setAutoLength(c.autoLength);
        row->addChild(makeWidget(0, {0, 0, 30, 12}), "child");
        row->setFlexibleChild(c.flexible);
        page->addChild(row, "row");
        pane.setSize({200, 100});
        pane.setRootWidget(page, "page");
        GP::Region dirty;
        pane.updateAndCollect(dirty);
        EXPECT_EQ(c.messages, recorder.messages());
        // A height of 40 in the sheet wins; without one, the row takes its child's 12.
        if (c.autoBreadth)
            EXPECT_EQ(std::string(c.sheet).find("height") != std::string::npos ? 40 : 12, row->size().height)
                << "a height in the sheet also sets the row's limits, which clamp the computed 12";
    }
}

TEST_F(BarLayout, SpacingAndTheHorizontalAttributeComeFromTheSheet) {
    ASSERT_TRUE(StyleSheetManager::instance().globalSheet().processString(
        "Bar { spacing: 3; } Bar[isHorizontal=true] { spacing: 9; }"));
    Pane pane;
    // The spacing of 50 set here is replaced by the sheet's values during the pane's update pass.
    auto page = TestBar::make(Edge::Bottom, 50);
    auto row = TestBar::make(Edge::Right, 50);
    auto a = makeWidget(0, {0, 0, 10, 10});
    auto b = makeWidget(0, {0, 0, 10, 10});
    auto below = makeWidget(0, {0, 0, 10, 10});
    row->addChild(a, "a");
    row->addChild(b, "b");
    row->setMinimumSize({0, 0});
    page->addChild(row, "row");
    page->addChild(below, "below");
    pane.setSize({100, 100});
    pane.setRootWidget(page, "page");
    GP::Region dirty;
    pane.updateAndCollect(dirty);
    EXPECT_EQ(9, row->spacing());
    EXPECT_EQ(3, page->spacing());
    // Trace: a's width of 10 plus the row's spacing of 9 gives 19. below sits the page's spacing
    // of 3 under the row.
    EXPECT_EQ(19, b->position().x);
    EXPECT_EQ(row->size().height + 3, below->position().y);
}

}  // namespace
}  // namespace VM::VWL
