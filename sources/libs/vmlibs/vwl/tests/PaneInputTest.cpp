// Mouse and key dispatch of a plain pane, driven by crafted events, and the
// drag events of a widget.
#include "WidgetTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/WindowingPane.h"

#include <gtest/gtest.h>

#include <functional>

namespace VM::VWL {
namespace {

using Testing::makeWidget;
using Testing::PaintedWidget;
using Testing::tLog;
using Testing::VwlFixture;
namespace EC = UIA::EventCode;

using PaneInput = VwlFixture;

// Two widgets side by side under a root; every widget logs its mouse codes.
struct Desk {
    Desk() {
        // All three widgets write to one shared log. The root spans the pane, and left and right
        // are 30 by 30 at x 10 and x 60.
        root = makeWidget(0, {0, 0, 100, 50}, &log);
        left = makeWidget(0, {10, 10, 40, 40}, &log);
        right = makeWidget(0, {60, 10, 90, 40}, &log);
        root->addChild(left, "left");
        root->addChild(right, "right");
        pane.setSize({100, 50});
        pane.setRootWidget(root, "root");
        GP::Region dirty;
        // One pass lays the tree out, so hit tests below see the widgets' geometry.
        pane.updateAndCollect(dirty);
    }
    void send(std::int32_t code, GP::Point at, std::int32_t button = 0, std::int32_t action = 0) {
        // Every event is a MouseEventData holding the position, 0, the button and the action.
        pane.dispatchMouse(code, UIA::MouseEventData{at, 0, button, action});
    }
    void press(GP::Point at, int button = 1) { send(EC::MouseButton, at, button, UIA::MouseAction::Press); }
    void release(GP::Point at, int button = 1) { send(EC::MouseButton, at, button, UIA::MouseAction::Release); }
    // Drops lines containing "show" or "attach" and keeps the input lines. "detach" does not
    // contain "attach", so detach lines are kept.
    tLog take() {
        tLog taken;
        for (const std::string& line : log)
            if (line.find("show") == std::string::npos && line.find("attach") == std::string::npos)
                taken.push_back(line);
        log.clear();
        return taken;
    }

    tLog log;
    Pane pane;
    std::shared_ptr<PaintedWidget> root, left, right;
};

TEST_F(PaneInput, PressDragAndReleaseGoToTheWidgetThatTookThePress) {
    // Each case plays its events on a fresh Desk and lists the log lines expected from take().
    struct Case {
        const char* name;
        std::function<void(Desk&)> play;
        tLog expected;
    };
    const Case cases[] = {
        {"click",
         [](Desk& d) {
             // Logged positions are relative to left's origin (10, 10). A press at (20, 20) logs
             // 10,10, and a release at (22, 21) logs 12,11.
             d.press({20, 20});
             d.release({22, 21});
         },
         {"left:100002@10,10", "left:100008@12,11", "left:100014@12,11"}},
        {"press, move off, release: no click",
         [](Desk& d) {
             d.press({20, 20});
             // The drag and release at (70, 20) still go to left, which took the press. They are
             // logged as 60,10, in left's coordinates outside its rectangle. After the release
             // there is no third line, unlike the click case.
             d.send(EC::MouseDrag, {70, 20});
             d.release({70, 20});
         },
         {"left:100002@10,10", "left:100026@60,10", "left:100008@60,10"}},
        {"double click: no click on its release",
         [](Desk& d) {
             d.press({20, 20});
             d.release({20, 20});
             d.send(EC::MouseButton, {20, 20}, 1, UIA::MouseAction::DoubleClick);
             d.release({20, 20});
         },
         {"left:100002@10,10", "left:100008@10,10", "left:100014@10,10", "left:100002@10,10", "left:100020@10,10",
          "left:100008@10,10"}},
        {"left then right, the right release ends the gesture",
         [](Desk& d) {
             // Both presses and both releases go to left, the widget under the first press.
             d.press({20, 20}, 1);
             d.press({20, 20}, 2);
             d.release({20, 20}, 2);
             d.release({20, 20}, 1);
         },
         {"left:100002@10,10", "left:100003@10,10", "left:100008@10,10", "left:100014@10,10", "left:100009@10,10",
          "left:100015@10,10"}},
        {"moves enter and leave",
         [](Desk& d) {
             // The move from left to right ends with entries for left and then entries for right.
             // The pane-level leave is the last line, for right.
             d.send(EC::MouseMove, {20, 20});
             d.send(EC::MouseMove, {70, 20});
             d.send(EC::MouseLeave, {70, 20});
         },
         {"left:1004@10,10", "left:1002@10,10", "left:1005@60,10", "right:1004@10,10", "right:1002@10,10",
          "right:1005@10,10"}},
    };
    for (const Case& c : cases) {
        Desk desk;
        c.play(desk);
        EXPECT_EQ(c.expected, desk.take()) << c.name;
        // After every case the capture has been released.
        EXPECT_EQ(nullptr, desk.pane.captureWidget()) << c.name;
    }
}

TEST_F(PaneInput, CaptureHoverAndFocusFollowThePress) {
    Desk desk;
    desk.left->setFlag(WidgetFlags::Focusable, true);
    desk.right->setFlag(WidgetFlags::Focusable, true);
    desk.press({20, 20});
    // The press captures left, puts it in the down state and, since it is Focusable, focuses it.
    EXPECT_EQ(desk.left.get(), desk.pane.captureWidget());
    EXPECT_TRUE(desk.left->isDown());
    EXPECT_TRUE(desk.left->hasFocus());
    desk.send(EC::MouseDrag, {70, 20});
    EXPECT_EQ(desk.left.get(), desk.pane.hoverWidget()) << "the capture keeps the hover";
    desk.release({70, 20});
    EXPECT_FALSE(desk.left->isDown());
    // Once the capture ends, the hover goes to the widget actually under the pointer.
    EXPECT_EQ(desk.right.get(), desk.pane.hoverWidget());

    desk.right->setEnabled(false);
    GP::Region dirty;
    // The pass applies the disabled state before the next press.
    desk.pane.updateAndCollect(dirty);
    desk.take();
    desk.press({70, 20});
    // The root is at the origin, so its logged position equals the pane position.
    EXPECT_EQ((tLog{"root:100002@70,20"}), desk.take()) << "a disabled widget's press goes to its parent";
    desk.release({70, 20});

    Pane empty;
    // A pane with no root widget handles no mouse event.
    EXPECT_FALSE(empty.dispatchMouse(EC::MouseMove, UIA::MouseEventData{}));
}

TEST_F(PaneInput, WheelStepsAccumulateBySign) {
    struct Case {
        std::vector<int> deltas;
        tLog steps;
        double remainder;
    };
    // Each delta is divided by 120 and negated. Whole steps are sent and the fraction is kept. For
    // example, 200 gives -1.667: one step of -1 and a remainder of -0.667. A delta of the other
    // sign drops the kept fraction, so 60 and then -60 leaves 0.5.
    const Case cases[] = {
        {{60, 60}, {"left:wheel-1/1"}, 0.0},
        {{60, -60}, {}, 0.5},
        {{-240}, {"left:wheel2/1"}, 0.0},
        {{200}, {"left:wheel-1/1"}, -200.0 / 120 + 1},
    };
    for (const Case& c : cases) {
        Desk desk;
        for (int delta : c.deltas)
            desk.send(EC::MouseWheel, {20, 20}, delta, 1);
        EXPECT_EQ(c.steps, desk.take());
        // The remainder is read with the same 1 that send passed as the action.
        EXPECT_NEAR(c.remainder, desk.pane.wheelRemainder(1), 1e-9);
    }
}

TEST_F(PaneInput, KeysGoToTheInputChainThenTheFocusChain) {
    Desk desk;
    auto field = makeWidget(0, {0, 0, 10, 10}, &desk.log);
    desk.left->addChild(field, "field");
    desk.left->setFlag(WidgetFlags::AcceptsInput, true);
    desk.root->setFlag(WidgetFlags::Focusable, true);
    // field does not accept input but left does, so left becomes the input widget.
    desk.pane.setInputWidget(field);
    EXPECT_EQ(desk.left.get(), desk.pane.inputWidget()) << "the nearest widget that accepts input";
    // The focus resolves to root, the only focusable widget here.
    EXPECT_EQ(desk.root.get(), desk.pane.focusWidget());
    desk.take();
    // The key goes down the input chain (left) and then the focus chain (root). It returns false
    // when no widget takes it.
    EXPECT_FALSE(desk.pane.dispatchKey(EC::KeyDown, nullptr));
    EXPECT_EQ((tLog{"left:key1100", "root:key1100"}), desk.take());
    desk.root->acceptKeys = true;
    EXPECT_TRUE(desk.pane.dispatchKey(EC::KeyDown, nullptr));
    // With focus keys off, only the input chain is asked.
    desk.pane.setFocusKeys(false);
    desk.take();
    EXPECT_FALSE(desk.pane.dispatchKey(EC::KeyDown, nullptr));
    EXPECT_EQ((tLog{"left:key1100"}), desk.take());

    // Hiding the focused widget hands the focus to its parent's chain at the next pass.
    desk.right->setFlag(WidgetFlags::Focusable, true);
    desk.pane.setFocusWidget(desk.right);
    ASSERT_EQ(desk.right.get(), desk.pane.focusWidget());
    desk.right->setVisible(false);
    GP::Region dirty;
    // The handover to root happens in this pass, not when the widget is hidden.
    desk.pane.updateAndCollect(dirty);
    EXPECT_EQ(desk.root.get(), desk.pane.focusWidget());

    // The focus held by a widget that leaves moves to its nearest focusable ancestor.
    desk.left->setFlag(WidgetFlags::Focusable, true);
    desk.pane.setFocusWidget(desk.left);
    ASSERT_EQ(desk.left.get(), desk.pane.focusWidget());
    desk.root->removeChildAt(desk.root->indexOfChild(desk.left.get()));
    // Removing left moves the focus at once, with no pass. It also clears the input widget, which
    // was left.
    EXPECT_EQ(desk.root.get(), desk.pane.focusWidget());
    EXPECT_EQ(nullptr, desk.pane.inputWidget());
}

TEST_F(PaneInput, ADropOrALeaveWithoutAChosenHandlerIsNotHandled) {
    auto widget = std::make_shared<PaintedWidget>(0);
    UIA::DragEventData event;
    EXPECT_FALSE(widget->handleEvent(EC::Drop, &event, 0)) << "the drag never entered";
    EXPECT_FALSE(widget->handleEvent(EC::DragLeave, &event, 0));

    // handler.drop returns true on every call.
    int drops = 0, leaves = 0;
    bool accept = false;
    DragDropEventTarget::DropHandler handler;
    handler.accepts = [&](std::int32_t, const UIA::DragEventData&) { return accept; };
    handler.drop = [&](const UIA::DragEventData&) { return ++drops > 0; };
    handler.leave = [&] { ++leaves; };
    widget->addDropHandler(handler);
    // While accepts answers false, DragOver, Drop and DragLeave all return false and neither drop
    // nor leave runs. So each count below is 1, from the accepted round only.
    EXPECT_FALSE(widget->handleEvent(EC::DragOver, &event, 0));
    EXPECT_FALSE(widget->handleEvent(EC::Drop, &event, 0)) << "none accepted the drag";
    EXPECT_FALSE(widget->handleEvent(EC::DragLeave, &event, 0));
    accept = true;
    EXPECT_TRUE(widget->handleEvent(EC::DragOver, &event, 0));
    EXPECT_TRUE(widget->handleEvent(EC::Drop, &event, 0));
    EXPECT_TRUE(widget->handleEvent(EC::DragLeave, &event, 0));
    EXPECT_EQ(1, drops);
    EXPECT_EQ(1, leaves);
}

// A laid-out windowing pane whose target holds a child: a drag at (35, 35) falls
// on the child, 15 by 15 inside the target.
struct NestedTarget {
    // The members are built first. inner at (10, 10) inside target at (20, 20) spans (30, 30) to
    // (40, 40) in the pane.
    NestedTarget() {
        target->addChild(inner, "inner");
        root->addChild(target, "target");
        pane.setSize({100, 100});
        pane.setRootWidget(root, "root");
        GP::Region dirty;
        pane.updateAndCollect(dirty);
    }
    WindowingPane pane;
    std::shared_ptr<PaintedWidget> root = makeWidget(0, {0, 0, 100, 100});
    std::shared_ptr<PaintedWidget> target = makeWidget(0, {20, 20, 60, 60});
    std::shared_ptr<PaintedWidget> inner = makeWidget(0, {10, 10, 20, 20});
};

TEST_F(PaneInput, ADragOverIsOfferedToTheWidgetUnderItAndItsAncestors) {
    NestedTarget tree;
    WindowingPane& pane = tree.pane;
    std::shared_ptr<PaintedWidget>& root = tree.root;
    std::shared_ptr<PaintedWidget>& target = tree.target;

    // This sentinel shows whether accepts was reached at all.
    GP::Point seen{-1, -1};
    DragDropEventTarget::DropHandler handler;
    handler.accepts = [&](std::int32_t, const UIA::DragEventData& event) {
        seen = event.position;
        return true;
    };
    target->addDropHandler(handler);
    UIA::DragEventData event;
    event.position = {35, 35};
    EXPECT_TRUE(pane.handleEvent(EC::DragOver, &event));
    // inner has no handler, so the offer climbs to target. The position is rewritten into target's
    // coordinates: 35 - 20 = 15.
    EXPECT_EQ((GP::Point{15, 15}), seen) << "relative to the widget that answers, through its child";
    EXPECT_EQ((GP::Point{35, 35}), event.position) << "restored afterwards";
    EXPECT_EQ((GP::Point{35, 35}), pane.pointerPosition());
    event.position = {90, 90};
    // At (90, 90) only root is under the pointer, and it has no handler.
    EXPECT_FALSE(pane.handleEvent(EC::DragOver, &event)) << "no widget there takes drags";
    EXPECT_FALSE(pane.handleEvent(EC::Drop, &event)) << "drops go to the window's drag steps, not the pane";
    EXPECT_TRUE(pane.handleEvent(EC::CaptureLost, nullptr));
}

// A widget that a handler removes, and whether it was still alive when the
// handler had removed it. Statics: a handler stored in the widget must not
// reach its own captures once the widget may be gone.
std::weak_ptr<Widget> g_watched;
bool g_aliveInHandler = false;

// A widget that runs a hook from its key handler.
class KeyHook : public PaintedWidget {
public:
    using PaintedWidget::PaintedWidget;
    // The base handler is called first so the key is logged. Returning false lets the walk go on.
    bool handleKey(std::int32_t code, const void* data) override {
        PaintedWidget::handleKey(code, data);
        if (hook)
            hook();
        return false;
    }
    std::function<void()> hook;
};

// Each handler takes its own widget out of the tree; the widget lives until
// its call is over, and the walk goes on from the parent it has then.
TEST_F(PaneInput, AWidgetThatRemovesItselfInItsKeyHandlerOutlivesTheCall) {
    Desk desk;
    auto field = std::make_shared<KeyHook>(0, &desk.log);
    field->setSize({10, 10});
    desk.left->addChild(field, "field");
    field->setFlag(WidgetFlags::AcceptsInput, true);
    // Both field and left accept input, so field itself stays the input widget.
    desk.left->setFlag(WidgetFlags::AcceptsInput, true);
    desk.pane.setInputWidget(field);
    ASSERT_EQ(field.get(), desk.pane.inputWidget());
    g_watched = field;
    g_aliveInHandler = false;
    // The hook removes its own widget from the parent. It then records whether the widget is still
    // alive at that moment.
    field->hook = [] {
        if (auto self = g_watched.lock())
            self->parent()->removeChildAt(self->parent()->indexOfChild(self.get()));
        g_aliveInHandler = !g_watched.expired();
    };
    // The tree becomes the only owner, so the removal destroys the widget once the call returns.
    field.reset();
    desk.take();
    EXPECT_FALSE(desk.pane.dispatchKey(EC::KeyDown, nullptr));
    EXPECT_TRUE(g_aliveInHandler);
    EXPECT_TRUE(g_watched.expired()) << "gone once its call is over";
    // Without the removal, the walk would ask left next. Here only field's key and detach appear.
    EXPECT_EQ((tLog{"field:key1100", "field:detach"}), desk.take()) << "it left the tree: its old parent is not asked";
}

// The widget under the pointer is held by the hit test; its ancestors are
// held per call as the drag climbs to them.
TEST_F(PaneInput, AnAncestorThatRemovesItselfInItsDragHandlerOutlivesTheCall) {
    NestedTarget tree;
    WindowingPane& pane = tree.pane;
    std::shared_ptr<PaintedWidget>& root = tree.root;
    std::shared_ptr<PaintedWidget>& target = tree.target;

    g_watched = target;
    g_aliveInHandler = false;
    DragDropEventTarget::DropHandler leaving;
    // accepts removes target from root while the drag is offered to it. It answers false, so the
    // offer would climb further.
    leaving.accepts = [&](std::int32_t, const UIA::DragEventData&) {
        if (auto self = g_watched.lock())
            root->removeChildAt(root->indexOfChild(self.get()));
        // Only statics from here: the handler is stored in the widget it removed.
        g_aliveInHandler = !g_watched.expired();
        return false;
    };
    target->addDropHandler(leaving);
    int rootAsked = 0;
    DragDropEventTarget::DropHandler counting;
    counting.accepts = [&](std::int32_t, const UIA::DragEventData&) { return ++rootAsked > 0; };
    root->addDropHandler(counting);
    // Only the tree keeps target alive now.
    target.reset();
    UIA::DragEventData event;
    event.position = {35, 35};
    EXPECT_FALSE(pane.handleEvent(EC::DragOver, &event));
    EXPECT_TRUE(g_aliveInHandler);
    EXPECT_TRUE(g_watched.expired());
    // The removed widget's old parent is not asked, so root's counting handler never runs.
    EXPECT_EQ(0, rootAsked) << "it left the tree: its old parent is not asked";
    // The event position is given back in pane coordinates even after its widget is gone.
    EXPECT_EQ((GP::Point{35, 35}), event.position);
}

}  // namespace
}  // namespace VM::VWL
