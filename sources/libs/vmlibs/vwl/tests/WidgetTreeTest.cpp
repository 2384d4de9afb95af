// The widget core without a window: trees, flags, geometry, hit tests and the
// style-cache seam.
#include "WidgetTestSupport.h"

#include "vm/uia/EventCode.h"

#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheet.h"
#include "vm/vwl/StyleSheetManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace VM::VWL {
namespace {

using Testing::makeWidget;
using Testing::PaintedWidget;
using Testing::tLog;
using Testing::VwlFixture;

using WidgetTree = VwlFixture;

// Builds an Identifier from a C string so that tests can compare it with id() and styleClass().
GP::Identifier name(const char* text) { return GP::Identifier(std::string(text)); }

// A plain pane of the given size holding a root of that size, laid out once.
struct Scene {
    explicit Scene(GP::Size size = {100, 100}) {
        root = makeWidget(0xFF101010, {0, 0, size.width, size.height});
        pane.setSize(size);
        pane.setRootWidget(root, "root");
        // The first pass runs here, so a test's later layout() calls see only the changes that the
        // test itself makes.
        layout();
    }
    // Runs one pane update and returns the region it collected as dirty.
    GP::Region layout() {
        GP::Region dirty;
        pane.updateAndCollect(dirty);
        return dirty;
    }
    Pane pane;
    std::shared_ptr<PaintedWidget> root;
};

// A widget that belongs to no pane: its whole flag word is compared, and it has no Live flag, no
// pane and a help id of -1.
TEST_F(WidgetTree, ANewWidgetIsVisibleEnabledDrawableAndWaitsForItsStyle) {
    auto widget = std::make_shared<PaintedWidget>(0);
    EXPECT_EQ(0x8303Du, widget->flags());
    EXPECT_FALSE(widget->hasFlag(WidgetFlags::Live));
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(widget->isEffectivelyVisible());
    EXPECT_EQ(nullptr, widget->pane());
    EXPECT_EQ(-1, widget->helpId());
}

TEST_F(WidgetTree, SizesAreClampedBetweenMinimumAndMaximum) {
    struct Case {
        GP::Size minimum, maximum, request, expected;
    };
    // Trace of the first case: the width of 10 is raised to the minimum 20 and then cut to the
    // maximum 15. The height of 10 is above its minimum of 5, and a maximum of 0 sets no limit.
    // The last case shows that a negative request ends at 0.
    const Case cases[] = {
        {{20, 5}, {15, 0}, {10, 10}, {15, 10}},  // the maximum beats the minimum; 0 does not limit
        {{0, 0}, {0, 0}, {7, 9}, {7, 9}},       {{10, 10}, {0, 0}, {3, 30}, {10, 30}},
        {{0, 0}, {5, 6}, {50, 60}, {5, 6}},     {{0, 0}, {0, 0}, {-4, -4}, {0, 0}},
    };
    for (const Case& c : cases) {
        auto widget = std::make_shared<PaintedWidget>(0);
        widget->setMinimumSize(c.minimum);
        widget->setMaximumSize(c.maximum);
        widget->setSize(c.request);
        EXPECT_EQ(c.expected, widget->size()) << c.request.width << "x" << c.request.height;
    }
    // With the class "wide" set, a request for 40x40 ends as 18x18, the same as the minimum size.
    // The test then checks that setting the class to null changes neither the class nor the size.
    auto widget = std::make_shared<PaintedWidget>(0);
    widget->setStyleClass("wide");
    widget->setSize({40, 40});
    widget->setStyleClass(nullptr);
    EXPECT_EQ(name("wide"), widget->styleClass()) << "a null class keeps the class";
    EXPECT_EQ((GP::Size{18, 18}), widget->size());
    EXPECT_EQ((GP::Size{18, 18}), widget->minimumSize());
}

// A widget whose attach hook changes its parent's children.
class AttachHook : public PaintedWidget {
public:
    using PaintedWidget::PaintedWidget;
    // The base call runs first, so the attach or detach line is logged before the hook changes the
    // tree.
    void onAttach(bool attached) override {
        PaintedWidget::onAttach(attached);
        if (hook)
            hook(attached);
    }
    // The hook is empty unless a test sets it, and onAttach calls it only when it is set.
    std::function<void(bool)> hook;
};

TEST_F(WidgetTree, AnAttachHookMayRemoveASiblingWhileTheSiblingsAreWalked) {
    struct Case {
        const char* name;
        bool onAttach;  // the hook acts when attached, else when detached
    };
    // Two passes: in one the hook acts while setRootWidget attaches the tree, in the other while
    // clearing the root detaches it.
    for (const Case& c : {Case{"attaching", true}, Case{"detaching", false}}) {
        SCOPED_TRACE(c.name);
        tLog log;
        Pane pane;
        pane.setSize({100, 100});
        auto root = makeWidget(0, {0, 0, 100, 100}, &log);
        auto first = std::make_shared<AttachHook>(0, &log);
        auto second = makeWidget(0, {0, 0, 10, 10}, &log);
        auto third = makeWidget(0, {0, 0, 10, 10}, &log);
        root->addChild(first, "first");
        root->addChild(second, "second");
        root->addChild(third, "third");
        // The hook also fires on the other transition, so the parent check keeps it from removing
        // "second" twice or acting on the wrong pass.
        first->hook = [&](bool attached) {
            if (attached == c.onAttach && second->parent() == root.get())
                root->removeChildAt(root->indexOfChild(second.get()));
        };
        pane.setRootWidget(root, "root");
        // In the detaching pass the tree is attached first, with the hook idle, and then detached.
        if (!c.onAttach)
            pane.setRootWidget(nullptr, "");
        EXPECT_EQ(nullptr, second->parent());
        EXPECT_EQ(nullptr, second->pane()) << "a removed sibling is not attached again";
        // "third" is Live and in the pane only in the attaching pass; after a detach it has
        // neither.
        EXPECT_EQ(c.onAttach, third->hasFlag(WidgetFlags::Live)) << "the walk goes on to the next sibling";
        EXPECT_EQ(c.onAttach ? &pane : nullptr, third->pane());
        // "first" and "third" remain.
        EXPECT_EQ(2u, root->children().size());
    }
}

TEST_F(WidgetTree, TreesAreBuiltReparentedAndTakenApart) {
    Scene scene;
    auto a = makeWidget(0, {0, 0, 10, 10});
    auto b = makeWidget(0, {0, 0, 10, 10});
    auto leaf = makeWidget(0, {0, 0, 5, 5});
    // The post-paint count is kept on each ancestor, so "a" counts 1 even before it joins the
    // pane.
    leaf->setFlag(WidgetFlags::WantsPostPaint, true);
    a->addChild(leaf, "leaf");
    EXPECT_EQ(1, a->postPaintDescendants());
    scene.root->addChild(a, "a");
    scene.root->addChild(b, "b");
    EXPECT_EQ(&scene.pane, leaf->pane()) << "the subtree moves into the pane";
    EXPECT_EQ(1, scene.root->postPaintDescendants());
    EXPECT_EQ(name("leaf"), leaf->id());

    // Moving the leaf also renames it. The counts follow it from "a" to "b", while root still
    // counts 1 because both are its children.
    b->addChild(leaf, "moved");
    EXPECT_EQ(b.get(), leaf->parent());
    EXPECT_TRUE(a->children().empty()) << "a new parent takes the child from the old one";
    EXPECT_EQ(0, a->postPaintDescendants());
    EXPECT_EQ(1, b->postPaintDescendants());
    EXPECT_EQ(1, scene.root->postPaintDescendants());
    EXPECT_EQ(name("moved"), leaf->id());

    // The weak_ptr outlives the test's strong reference, so its expiry after the removal shows
    // that the parent held the last reference.
    std::weak_ptr<PaintedWidget> watch = leaf;
    leaf.reset();
    // Index 1 equals the child count, so nothing is removed and the call returns false.
    EXPECT_FALSE(b->removeChildAt(1)) << "the end position removes nothing";
    ASSERT_TRUE(b->removeChildAt(0));
    EXPECT_TRUE(watch.expired()) << "the parent held the only reference";
    EXPECT_EQ(0, scene.root->postPaintDescendants());

    // Removing "a" at index 0 shifts "b" to the front.
    ASSERT_TRUE(scene.root->removeChildAt(0));
    EXPECT_EQ(nullptr, a->pane());
    EXPECT_EQ(nullptr, a->parent());
    EXPECT_EQ(b.get(), scene.root->children().front().get());
}

TEST_F(WidgetTree, AReparentedChildDropsTheCandidateRulesOfItsOldAncestors) {
    Scene scene;
    auto a = makeWidget(0, {0, 0, 10, 10});
    auto b = makeWidget(0, {0, 0, 10, 10});
    auto child = makeWidget(0, {0, 0, 5, 5});
    auto grandChild = makeWidget(0, {0, 0, 5, 5});
    child->addChild(grandChild, "grand");
    scene.root->addChild(a, "a");
    scene.root->addChild(b, "b");
    a->addChild(child, "child");
    // The pane has no sheet of its own, so the cache filled here lives in the global sheet.
    StyleSheet& sheet = *scene.pane.styleSheet();
    EXPECT_EQ(&StyleSheetManager::instance().globalSheet(), &sheet) << "no sheet of its own: the global one";
    // Both calls fill the cache for the property "color", one for the child and one for the
    // grandchild.
    sheet.candidates(*child, name("color"));
    sheet.candidates(*grandChild, name("color"));
    ASSERT_TRUE(sheet.hasCachedCandidates(child.get()));

    // Re-adding "child" under "b" with the same id moves it away from "a", which clears the cache
    // for it and everything below it.
    b->addChild(child, "child");
    EXPECT_FALSE(sheet.hasCachedCandidates(child.get()));
    EXPECT_FALSE(sheet.hasCachedCandidates(grandChild.get())) << "the whole subtree moved";
}

TEST_F(WidgetTree, GeometryFollowsPositionsMarginsAndTheParentsClip) {
    Scene scene({100, 80});
    // The numbers below show that the left margin (5) and top margin (6) offset the children, and
    // that the right margin (7) puts the clip's right edge at 100 - 7 = 93.
    scene.root->setMargins(5, 6, 7, 8);
    auto panel = makeWidget(0, {10, 10, 90, 50});
    panel->setMargins(2, 3, 0, 0);
    auto child = makeWidget(0, {70, 30, 100, 60});
    panel->addChild(child, "child");
    scene.root->addChild(panel, "panel");
    scene.layout();
    // The panel sits at (10,10) plus the root margins (5,6), which gives (15,16). Its box runs to
    // x 95, so the clip cuts it at 93.
    EXPECT_EQ((GP::Point{15, 16}), panel->absolutePosition());
    EXPECT_EQ((GP::Rect{15, 16, 93, 56}), panel->clip()) << "cut to the root's content box";
    // The child's position is 15 + 2 + 70 = 87 across and 16 + 3 + 30 = 49 down. Its 30x30 box is
    // cut to the panel's clip.
    EXPECT_EQ((GP::Point{87, 49}), child->absolutePosition());
    EXPECT_EQ((GP::Rect{87, 49, 93, 56}), child->clip());

    child->setOverlay(true);
    // The layout is invalidated so that the next pass recomputes the clip; the overlay then keeps
    // its full box of 87..117 by 49..79.
    child->invalidateLayout();
    scene.layout();
    EXPECT_EQ((GP::Rect{87, 49, 117, 79}), child->clip()) << "an overlay escapes its parent's clip";

    // At x 200 the panel starts past the root's right edge of 93, so its clip is empty and reads
    // as all zeros.
    panel->setPosition({200, 0});
    scene.layout();
    EXPECT_TRUE(panel->clip().isEmpty());
    EXPECT_EQ((GP::Rect{0, 0, 0, 0}), panel->clip());
}

TEST_F(WidgetTree, HitTestsFindTheTopmostEnabledWidget) {
    Scene scene;
    auto low = makeWidget(0, {10, 10, 60, 60});
    auto high = makeWidget(0, {30, 30, 80, 80});
    // "high" is added before "low", yet its z index of 1 puts it on top where the two overlap.
    high->setZIndex(1);
    scene.root->addChild(high, "high");
    scene.root->addChild(low, "low");
    auto masked = makeWidget(0, {0, 80, 20, 100});
    masked->setHitTestMask([](const GP::Point& p) { return p.x < 10; });
    scene.root->addChild(masked, "masked");
    scene.layout();

    struct Case {
        GP::Point pointer;
        const char* expected;
    };
    // Trace of the cases: (40,40) lies in both children and "high" wins. (15,15) lies only in
    // "low". (70,20) lies in neither child, so root gets it. (5,85) passes the mask x < 10, while
    // (15,85) fails it and falls to root. x = 100 and x = -1 lie outside the 100-wide root, so
    // nothing is hit.
    const Case cases[] = {{{40, 40}, "high"}, {{15, 15}, "low"},   {{70, 20}, "root"}, {{5, 85}, "masked"},
                          {{15, 85}, "root"}, {{100, 5}, nullptr}, {{-1, 5}, nullptr}};
    for (const Case& c : cases) {
        // Every case uses a mouse-move code with no event data, and no case marks the hit as
        // claimed.
        const HitResult hit = scene.pane.hitTestMouse(UIA::EventCode::MouseMove, nullptr, c.pointer);
        EXPECT_EQ(c.expected ? std::string(c.expected) : std::string("nothing"),
                  hit.widget ? hit.widget->id().str() : std::string("nothing"))
            << c.pointer.x << "," << c.pointer.y;
        EXPECT_FALSE(hit.claimed);
    }

    // With "high" disabled, the same point reaches "low" after a pass.
    high->setEnabled(false);
    scene.layout();
    EXPECT_EQ("low", scene.pane.hitTestMouse(UIA::EventCode::MouseMove, nullptr, {40, 40}).widget->id().str())
        << "a disabled widget lets the pointer through";
    // A hidden "high" and a disabled "low" leave root as the only widget that can take the point.
    high->setVisible(false);
    low->setEnabled(false);
    scene.layout();
    EXPECT_EQ("root", scene.pane.hitTestMouse(UIA::EventCode::MouseMove, nullptr, {40, 40}).widget->id().str());
}

TEST_F(WidgetTree, EnabledAndVisibleStatesFollowTheParentAtTheNextPass) {
    Scene scene;
    tLog log;
    auto parent = makeWidget(0, {0, 0, 50, 50}, &log);
    auto child = makeWidget(0, {0, 0, 10, 10}, &log);
    parent->addChild(child, "child");
    scene.root->addChild(parent, "parent");
    scene.layout();
    // Each widget is attached and then shown before its children are visited.
    EXPECT_EQ((tLog{"parent:attach", "parent:show", "child:attach", "child:show"}), log);

    parent->setEnabled(false);
    // The child reads as disabled only after the pass that follows the parent's change.
    scene.layout();
    EXPECT_FALSE(child->isEnabled());
    child->setEnabled(false);
    parent->setEnabled(true);
    scene.layout();
    // Re-enabling the parent does not set the child's own cleared enabled bit again.
    EXPECT_FALSE(child->isEnabled()) << "its own bit stays cleared";

    log.clear();
    parent->setVisible(false);
    EXPECT_TRUE(parent->hasFlag(WidgetFlags::Live)) << "live until the next pass";
    scene.layout();
    EXPECT_FALSE(parent->hasFlag(WidgetFlags::Live));
    EXPECT_FALSE(child->hasFlag(WidgetFlags::Live));
    // On hiding, each widget is detached and then hidden, the parent before the child.
    EXPECT_EQ((tLog{"parent:detach", "parent:hide", "child:detach", "child:hide"}), log);
}

}  // namespace
}  // namespace VM::VWL
