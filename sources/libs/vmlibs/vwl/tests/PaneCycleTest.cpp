// The pane's cycle without a window: relayout passes, dirty collection,
// painting, timers and overlays.
#include "WidgetTestSupport.h"

#include "vm/uia/EventCode.h"

#include "vm/vwl/BackgroundDrawingCanvas.h"
#include "vm/vwl/Pane.h"

#include <gtest/gtest.h>

namespace VM::VWL {
namespace {

using Testing::describeRegion;
using Testing::makeWidget;
using Testing::PaintedWidget;
using Testing::pixelAt;
using Testing::samePixels;
using Testing::tLog;
using Testing::VwlFixture;

using PaneCycle = VwlFixture;

// Only the timer calls of a log.
tLog timersOf(const tLog& log) {
    // Keeps only lines ending in ":timer". The size test needs at least one character before the
    // suffix.
    tLog timers;
    for (const std::string& line : log)
        if (line.size() > 6 && line.compare(line.size() - 6, 6, ":timer") == 0)
            timers.push_back(line);
    return timers;
}

// A pane with its canvas: one tick collects and paints what changed.
struct Screen {
    // The canvas, the root widget and the pane all get the same size, so the root covers the whole
    // pane.
    explicit Screen(GP::Size size) {
        canvas.resize(size);
        root = makeWidget(0xFF202020, {0, 0, size.width, size.height});
        pane.setSize(size);
        pane.setRootWidget(root, "root");
    }
    // Timers run first, then layout and dirty collection, then painting of the dirty part only.
    // Returning the region lets tests check exactly what was repainted.
    GP::Region tick() {
        pane.tickTimers();
        GP::Region dirty;
        pane.updateAndCollect(dirty);
        if (!dirty.isEmpty())
            pane.paint(canvas, dirty, Pane::PaintAll);
        return dirty;
    }
    // Paints the whole canvas and ignores what is dirty. This gives the reference picture that
    // incremental ticks are compared against.
    void repaintAll() {
        GP::Region ignored;
        pane.updateAndCollect(ignored);
        pane.paint(canvas, GP::Region(), Pane::PaintAll);
    }
    Pane pane;
    BackgroundDrawingCanvas canvas;
    std::shared_ptr<PaintedWidget> root;
};

// Tile i sits at column i % 4 and row i / 4, on a 40 by 30 pitch, and is 36 by 26, in the panel's
// coordinates. Each tile gets its own grey.
class Tiles {
public:
    // A 4 x 4 grid of small widgets in a panel, with a label-sized widget on top.
    explicit Tiles(Screen& screen) {
        // The panel sits at (10, 10), so a tile's screen rectangle is its own rectangle moved by
        // 10 in both directions.
        panel = makeWidget(0xFF303030, {10, 10, 170, 130});
        screen.root->addChild(panel, "panel");
        for (int i = 0; i < 16; ++i) {
            auto tile = makeWidget(0xFF000000u | static_cast<std::uint32_t>(i * 0x0F0F0F),
                                   {(i % 4) * 40, (i / 4) * 30, (i % 4) * 40 + 36, (i / 4) * 30 + 26});
            panel->addChild(tile, "tile" + std::to_string(i));
            tiles.push_back(tile);
        }
    }
    std::shared_ptr<PaintedWidget> panel;
    std::vector<std::shared_ptr<PaintedWidget>> tiles;
};

TEST_F(PaneCycle, TheDirtyRegionIsExactlyTheChangedWidgetsAndRepaintsLikeAFullRepaint) {
    Screen screen({200, 150});
    Tiles tiles(screen);
    // On the first tick the whole 200 by 150 pane is dirty.
    EXPECT_EQ("(0,0,200,150)", describeRegion(screen.tick())) << "the first tick paints everything";
    EXPECT_TRUE(screen.tick().isEmpty()) << "nothing changed, nothing dirty";
    const int paintsBefore = tiles.tiles[0]->paints;

    tiles.tiles[5]->setColour(0xFFFF8000);
    // Tile 5 is in column 1, row 1: (40, 30, 76, 56) in the panel, which is (50, 40, 86, 66) on
    // screen.
    EXPECT_EQ("(50,40,86,66)", describeRegion(screen.tick()));
    EXPECT_EQ(paintsBefore, tiles.tiles[0]->paints) << "widgets outside the region are not painted";

    // Tile 15 moves from (130, 100, 166, 126) on screen to (110, 110, 146, 136). Their union,
    // described as three bands, is the region expected below.
    tiles.tiles[15]->setPosition({100, 100});
    EXPECT_EQ("(130,100,166,110)(110,110,166,126)(110,126,146,136)", describeRegion(screen.tick()))
        << "the whole old and new rectangles";

    tiles.tiles[2]->setVisible(false);
    tiles.tiles[3]->setSize({20, 20});
    // A hidden tile and a resized tile are collected in the same tick.
    const GP::Region dirty = screen.tick();

    // A second screen gets the same four changes and one full repaint. Equal pixels then show that
    // the incremental ticks missed nothing.
    Screen reference({200, 150});
    Tiles referenceTiles(reference);
    referenceTiles.tiles[5]->setColour(0xFFFF8000);
    referenceTiles.tiles[15]->setPosition({100, 100});
    referenceTiles.tiles[2]->setVisible(false);
    referenceTiles.tiles[3]->setSize({20, 20});
    reference.repaintAll();
    EXPECT_TRUE(samePixels(*reference.canvas.picture(), *screen.canvas.picture())) << describeRegion(dirty);
    Testing::writePicture(*screen.canvas.picture(), "pane-cycle-tiles");
}

class CustomDirty : public PaintedWidget {
public:
    using PaintedWidget::PaintedWidget;
    int getDirtyRegion(GP::Region& out, std::uint32_t) override {
        out = area;
        return 2;
    }
    GP::Region area;
};

TEST_F(PaneCycle, AWidgetMayNameItsOwnDirtyPart) {
    Screen screen({100, 100});
    auto widget = std::make_shared<CustomDirty>(0xFF00FF00);
    widget->setPosition({20, 20});
    widget->setSize({40, 40});
    screen.root->addChild(widget, "custom");
    screen.tick();
    widget->markDirty(0);
    // area is still empty here.
    EXPECT_TRUE(screen.tick().isEmpty()) << "an empty answer adds nothing, even with a mask";
    widget->area.setRect({5, 5, 10, 10});
    widget->markDirty(0xFFFFFFFF);
    EXPECT_EQ("(25,25,30,30)", describeRegion(screen.tick()));
}

TEST_F(PaneCycle, RelayoutRequestsFromLayoutHooksStopAfterFivePasses) {
    Screen screen({50, 50});
    auto restless = makeWidget(0xFF00FF00, {0, 0, 10, 10});
    screen.root->addChild(restless, "restless");
    screen.tick();
    // With this flag the widget asks for another layout on every pass. A single tick then stops
    // after five passes, as counted below.
    restless->relayoutAlways = true;
    restless->invalidateLayout();
    const int before = restless->layouts;
    screen.tick();
    EXPECT_EQ(5, restless->layouts - before);
    restless->relayoutAlways = false;
    screen.tick();
    // After one settling tick, a tick with no request adds no layout call.
    const int settled = restless->layouts;
    screen.tick();
    EXPECT_EQ(settled, restless->layouts) << "no layout pass when nothing asks for one";
}

TEST_F(PaneCycle, TimersFireOnceAfterTheirTicksWhileTheirWidgetIsVisible) {
    Screen screen({50, 50});
    tLog log;
    auto widget = makeWidget(0, {0, 0, 10, 10}, &log);
    // A count of 0 leaves nothing pending. A count of 3 is held on the widget until a pane
    // registers it.
    widget->setTimer(0);
    EXPECT_EQ(0, widget->pendingTimer());
    widget->setTimer(3);
    EXPECT_EQ(3, widget->pendingTimer()) << "kept until a pane takes it";
    screen.root->addChild(widget, "w");
    screen.tick();  // registers; the first countdown comes with the next tick
    EXPECT_EQ(0, widget->pendingTimer());
    log.clear();
    screen.tick();
    // While the widget is hidden its countdown does not advance. So the timer first fires on the
    // tick after the second log clear, not earlier.
    widget->setVisible(false);
    screen.tick();
    screen.tick();
    EXPECT_TRUE(timersOf(log).empty());
    widget->setVisible(true);
    screen.tick();
    log.clear();
    screen.tick();
    EXPECT_EQ((tLog{"w:timer"}), timersOf(log)) << "a hidden widget's countdown waits";
    screen.tick();
    screen.tick();
    EXPECT_EQ((tLog{"w:timer"}), timersOf(log)) << "once";
    // Once the timer has fired, the pane's timer table no longer holds an entry.
    EXPECT_TRUE(screen.pane.timers().empty());
}

TEST_F(PaneCycle, ARemovedWidgetTakesItsTimerWithIt) {
    Screen screen({50, 50});
    tLog log;
    auto first = makeWidget(0, {0, 0, 10, 10}, &log);
    auto second = makeWidget(0, {0, 0, 10, 10}, &log);
    screen.root->addChild(first, "first");
    screen.root->addChild(second, "second");
    screen.tick();
    second->setTimer(2);
    ASSERT_EQ(1u, screen.pane.timers().size());
    // Removing the widget drops its timer at once: the table is empty before any tick runs.
    screen.root->removeChildAt(screen.root->indexOfChild(second.get()));
    second.reset();
    EXPECT_TRUE(screen.pane.timers().empty());
    screen.tick();
    screen.tick();
    screen.tick();
    EXPECT_TRUE(timersOf(log).empty());

    // One widget's timer removes (and destroys) another whose timer is due in the same tick.
    auto third = makeWidget(0, {0, 0, 10, 10}, &log);
    auto fourth = makeWidget(0, {0, 0, 10, 10}, &log);
    screen.root->addChild(third, "third");
    screen.root->addChild(fourth, "fourth");
    screen.tick();
    third->setTimer(1);
    fourth->setTimer(1);
    std::weak_ptr<PaintedWidget> watchThird = third, watchFourth = fourth;
    Widget* root = screen.root.get();
    // It takes a weak_ptr so the hook does not keep the other widget alive. If that widget is
    // already gone, lock fails and nothing happens.
    auto removeOther = [root](std::weak_ptr<PaintedWidget>& other) {
        if (auto w = other.lock()) {
            root->removeChildAt(root->indexOfChild(w.get()));
        }
    };
    third->onTimerHook = [&] { removeOther(watchFourth); };
    fourth->onTimerHook = [&] { removeOther(watchThird); };
    // The tree becomes the only owner, so the removal done by the first timer to fire destroys the
    // other widget.
    third.reset();
    fourth.reset();
    screen.tick();
    EXPECT_EQ(1u, timersOf(log).size()) << "the removed widget's timer never fires";
    // The table is either empty or its one remaining entry holds 0.
    EXPECT_TRUE(screen.pane.timers().empty() || screen.pane.timers().begin()->second == 0);
    screen.tick();
    EXPECT_EQ(1u, timersOf(log).size());
}

TEST_F(PaneCycle, OverlaysPaintAboveTheRootAndGoWhenThePaneIsResized) {
    Screen screen({80, 60});
    std::vector<bool> signals;
    screen.pane.overlaysChanged.connect([&](bool any) { signals.push_back(any); });
    auto cover = makeWidget(0xFF00FF00, {0, 0, 80, 60});
    screen.root->addChild(cover, "cover");
    auto popup = makeWidget(0xFFFF00FF, {60, 40, 100, 80});
    popup->setOverlay(true);
    // A z index of -5 would place the popup below its sibling. Being an overlay, it is still drawn
    // after the whole root.
    popup->setZIndex(-5);
    screen.root->addChild(popup, "popup");
    screen.pane.addOverlayWidget(popup);
    screen.tick();
    const UIA::Picture& p = *screen.canvas.picture();
    // (70, 50) lies inside both the popup (60..100) and the cover, and the popup wins.
    EXPECT_EQ(0xFFFF00FFu, pixelAt(p, 70, 50)) << "drawn after the whole root, whatever its z index";
    EXPECT_EQ(0xFF00FF00u, pixelAt(p, 50, 30));
    EXPECT_EQ("popup", screen.pane.hitTestMouse(UIA::EventCode::MouseMove, nullptr, {70, 50}).widget->id().str());

    // Resizing clears the overlays. The signal reports true when the first overlay was added and
    // false when the list was cleared.
    screen.pane.setSize({90, 70});
    EXPECT_TRUE(screen.pane.overlays().empty());
    EXPECT_EQ(nullptr, popup->parent()) << "clearing takes each overlay out of its parent";
    EXPECT_EQ((std::vector<bool>{true, false}), signals);
}

// A panel holding an overlay that reaches out of it.
struct OverlayScene {
    OverlayScene(GP::Point panelAt, bool withOverlay) : screen({120, 90}) {
        // The panel is 30 by 30 and the popup is (20, 20, 55, 50) in its coordinates. So the popup
        // reaches beyond the panel's right and bottom edges.
        panel = makeWidget(0xFF3060A0, {panelAt.x, panelAt.y, panelAt.x + 30, panelAt.y + 30});
        screen.root->addChild(panel, "panel");
        if (withOverlay) {
            popup = makeWidget(0xFFFF00FF, {20, 20, 55, 50});
            popup->setOverlay(true);
            panel->addChild(popup, "popup");
            screen.pane.addOverlayWidget(popup);
        }
    }
    Screen screen;
    std::shared_ptr<PaintedWidget> panel, popup;
};

TEST_F(PaneCycle, AnOverlaysDirtyAreaFollowsItWhenItsParentMovesOrItGoes) {
    OverlayScene scene({10, 10}, true);
    scene.screen.tick();
    // With the panel at (10, 10), the popup spans (30, 30, 65, 60) on screen. (60, 55) is inside
    // it but outside the panel.
    ASSERT_EQ(0xFFFF00FFu, pixelAt(*scene.screen.canvas.picture(), 60, 55)) << "drawn outside its parent";

    scene.panel->setPosition({50, 5});
    scene.screen.tick();
    // A fresh scene built directly at the new place and fully repainted is the reference.
    OverlayScene moved({50, 5}, true);
    moved.screen.repaintAll();
    EXPECT_TRUE(samePixels(*moved.screen.canvas.picture(), *scene.screen.canvas.picture()))
        << "the old place is repainted, the new one painted";

    scene.panel->removeChildAt(scene.panel->indexOfChild(scene.popup.get()));
    scene.screen.tick();
    OverlayScene gone({50, 5}, false);
    gone.screen.repaintAll();
    EXPECT_TRUE(samePixels(*gone.screen.canvas.picture(), *scene.screen.canvas.picture()))
        << "a removed overlay leaves nothing behind";
}

TEST_F(PaneCycle, ClearingOverlaysRemovesAnOverlayWhoseParentIsGone) {
    Screen screen({80, 60});
    // This overlay has no parent at all.
    auto orphan = makeWidget(0xFFFF00FF, {0, 0, 10, 10});
    orphan->setOverlay(true);
    screen.pane.addOverlayWidget(orphan);
    auto elsewhere = makeWidget(0xFFFF00FF, {0, 0, 10, 10});
    auto otherRoot = makeWidget(0, {0, 0, 10, 10});
    Pane other;
    other.setRootWidget(otherRoot, "other");
    otherRoot->addChild(elsewhere, "elsewhere");
    // This widget's parent is in another pane's tree.
    screen.pane.addOverlayWidget(elsewhere);
    screen.pane.clearOverlays();
    EXPECT_TRUE(screen.pane.overlays().empty());
    EXPECT_EQ(otherRoot.get(), elsewhere->parent()) << "a widget of another pane's tree stays there";
}

class PostPainted : public PaintedWidget {
public:
    using PaintedWidget::PaintedWidget;
    // Counts the calls, so the test can tell which ticks reported a new geometry.
    void afterGeometryPainted() override { ++geometryPainted; }
    int geometryPainted = 0;
};

TEST_F(PaneCycle, WidgetsThatAskAreToldWhenTheirNewGeometryWasPainted) {
    Screen screen({100, 100});
    auto panel = makeWidget(0xFF404040, {0, 0, 80, 80});
    auto watcher = std::make_shared<PostPainted>(0xFF00FF00);
    watcher->setFlag(WidgetFlags::WantsPostPaint, true);
    watcher->setSize({10, 10});
    panel->addChild(watcher, "watcher");
    screen.root->addChild(panel, "panel");
    // The WantsPostPaint flag is counted through the panel up to the root: exactly one widget in
    // the subtree.
    EXPECT_EQ(1, screen.root->postPaintDescendants());
    screen.tick();
    EXPECT_EQ(1, watcher->geometryPainted);
    screen.tick();
    watcher->setColour(0xFF0000FF);
    screen.tick();
    EXPECT_EQ(1, watcher->geometryPainted) << "only a changed clip is reported";
    // Moving the widget changes its clip, so the next paint reports it again.
    watcher->setPosition({20, 20});
    screen.tick();
    EXPECT_EQ(2, watcher->geometryPainted);
}

TEST_F(PaneCycle, APaneWithAnEmptyAreaPaintsNothingAndKeepsNoDirtyArea) {
    // A 0 by 0 pane has no area, so nothing is dirty, even after markDirty.
    Screen screen({0, 0});
    auto widget = makeWidget(0xFF00FF00, {0, 0, 10, 10});
    screen.root->addChild(widget, "w");
    EXPECT_TRUE(screen.tick().isEmpty());
    widget->markDirty(0);
    EXPECT_TRUE(screen.tick().isEmpty());
}

}  // namespace
}  // namespace VM::VWL
