// The button's signals for gestures played through a pane as crafted events:
// clicks, double clicks, right clicks, enter and leave, auto-repeat, the hover
// time-out and the Enter key.

#include "WidgetTestSupport.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/KeyCode.h"
#include "vm/vwl/Button.h"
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

using ButtonSignals = VwlFixture;

// The key constants are combined in the key tests, as in kEnter | kShift and kEnter | kNumpad, to
// add modifier and keypad bits.
constexpr std::uint32_t kShift = UIA::Modifiers::Shift;
constexpr std::uint32_t kEnter = UIA::KeyCode::Enter;
constexpr std::uint32_t kNumpad = UIA::KeyCode::NumpadFlag;

// Formats a signal record, for example "clicked(1,repeat,mod)": the secondPress value, ",repeat"
// when first is 0, and ",mod" for any modifier bits.
std::string data(const char* name, const ButtonImpl::tSignalData* d) {
    return std::string(name) + "(" + std::to_string(d->secondPress) + (d->first ? "" : ",repeat") +
           (d->modifiers ? ",mod" : "") + ")";
}

// A button at (10, 10)-(40, 40) under a root; every signal is logged.
struct Desk {
    // setUp runs after init and before the button joins the root, so settings such as the hover
    // delay are in place before any event.
    explicit Desk(std::function<void(Button&)> setUp = {}) {
        root = makeWidget(0, {0, 0, 100, 50});
        button = std::make_shared<Button>();
        button->init("OK", nullptr);
        if (setUp)
            setUp(*button);
        root->addChild(button, "button");
        // The button covers (10, 10) to (40, 40). pressed reports the point relative to the
        // button, so kInside (20, 25) is logged as "@10,15".
        button->setPosition({10, 10});
        button->setSize({30, 30});
        button->pressed.connect([this](const ButtonImpl::tSignalData* d, const GP::Point& at) {
            log.push_back(data("pressed", d) + "@" + std::to_string(at.x) + "," + std::to_string(at.y));
        });
        button->clicked.connect([this](const ButtonImpl::tSignalData* d) { log.push_back(data("clicked", d)); });
        button->doubleClicked.connect(
            [this](const ButtonImpl::tSignalData* d) { log.push_back(data("doubleClicked", d)); });
        button->entered.connect([this] { log.push_back("entered"); });
        button->rightClicked.connect([this](const UIA::MouseEventData* m) {
            log.push_back("rightClicked@" + std::to_string(m->position.x) + "," + std::to_string(m->position.y));
        });
        button->repeated.connect([this] { log.push_back("repeated"); });
        button->hoverTimeout.connect([this] { log.push_back("hoverTimeout"); });
        button->exited.connect([this] { log.push_back("exited"); });
        button->released.connect([this] { log.push_back("released"); });
        pane.setSize({100, 50});
        pane.setRootWidget(root, "root");
        GP::Region dirty;
        // One update pass, so the pane has laid out its widgets before the first event is sent.
        pane.updateAndCollect(dirty);
    }
    void send(std::int32_t code, GP::Point at, std::int32_t button = 0, std::int32_t action = 0,
              std::uint32_t modifiers = 0) {
        // MouseEventData fields in order: position, modifiers, button, action. Button 1 is the
        // left button and 2 the right, as the right-click case shows.
        pane.dispatchMouse(code, UIA::MouseEventData{at, modifiers, button, action});
    }
    void move(GP::Point at) { send(EC::MouseMove, at); }
    void press(GP::Point at, int b = 1) { send(EC::MouseButton, at, b, UIA::MouseAction::Press); }
    void doublePress(GP::Point at) { send(EC::MouseButton, at, 1, UIA::MouseAction::DoubleClick); }
    void release(GP::Point at, int b = 1) { send(EC::MouseButton, at, b, UIA::MouseAction::Release); }
    // "tick" is logged before each tickTimers call, so a signal that follows the n-th "tick" came
    // from that tick.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            log.push_back("tick");
            pane.tickTimers();
        }
    }
    // Returns the log and leaves it empty for the next step.
    tLog take() {
        tLog taken;
        taken.swap(log);
        return taken;
    }

    tLog log;
    WindowingPane pane;
    std::shared_ptr<PaintedWidget> root;
    std::shared_ptr<Button> button;
};

const GP::Point kInside{20, 25};
// Inside the root, which is 100 x 50, but outside the button.
const GP::Point kOutside{70, 25};

struct GestureCase {
    const char* name;
    std::function<void(Button&)> setUp;
    std::function<void(Desk&)> play;
    tLog expected;
};

// In these cases the repeat waits 5 ticks and then comes every tick. A release outside gives no
// click. The second press of a double click gives its click signal at once, before released.
// Leaving while held emits exited, but the repeat goes on until the release, because onExited
// stops only the hover timer.
TEST_F(ButtonSignals, GesturesGiveTheirSignalsInOrder) {
    const GestureCase cases[] = {
        {"press and release inside: pressed, released, clicked",
         {},
         [](Desk& d) {
             d.press(kInside);
             d.release(kInside);
         },
         {"pressed(0)@10,15", "released", "clicked(0)"}},
        {"release outside: no click",
         {},
         [](Desk& d) {
             d.press(kInside);
             d.release(kOutside);
         },
         {"pressed(0)@10,15", "released"}},
        {"double click with double clicks off: one pressed per press, the second click marked",
         {},
         [](Desk& d) {
             d.press(kInside);
             d.release(kInside);
             d.doublePress(kInside);
             d.release(kInside);
         },
         {"pressed(0)@10,15", "released", "clicked(0)", "pressed(1)@10,15", "clicked(1)", "released"}},
        {"double click with double clicks on",
         [](Button& b) { b.setDoubleClicks(true); },
         [](Desk& d) {
             d.press(kInside);
             d.release(kInside);
             d.doublePress(kInside);
             d.release(kInside);
         },
         {"pressed(0)@10,15", "released", "clicked(0)", "pressed(1)@10,15", "doubleClicked(1)", "released"}},
        {"a right click gives only rightClicked, with the mouse record",
         {},
         [](Desk& d) {
             d.press(kInside, 2);
             d.release(kInside, 2);
         },
         {"rightClicked@10,15"}},
        {"modifiers travel with the signals",
         {},
         [](Desk& d) {
             d.send(EC::MouseButton, kInside, 1, UIA::MouseAction::Press, kShift);
             d.send(EC::MouseButton, kInside, 1, UIA::MouseAction::Release, kShift);
         },
         {"pressed(0,mod)@10,15", "released", "clicked(0,mod)"}},
        {"entering and leaving",
         {},
         [](Desk& d) {
             d.move(kInside);
             d.move(kOutside);
         },
         {"entered", "exited"}},
        {"held: repeated after 5 ticks, then every tick, until the release",
         {},
         [](Desk& d) {
             d.press(kInside);
             d.ticks(7);
             d.release(kInside);
             d.ticks(2);
         },
         {"pressed(0)@10,15", "tick", "tick", "tick", "tick", "tick", "repeated", "tick", "repeated", "tick",
          "repeated", "released", "clicked(0)", "tick", "tick"}},
        {"leaving while held exits but keeps repeating",
         {},
         [](Desk& d) {
             d.move(kInside);
             d.press(kInside);
             d.ticks(4);
             d.send(EC::MouseDrag, kOutside);
             d.move(kOutside);
             d.ticks(2);
             d.release(kOutside);
         },
         {"entered", "pressed(0)@10,15", "tick", "tick", "tick", "tick", "exited", "tick", "repeated", "tick",
          "repeated", "released"}},
        {"hover delay 10: the time-out after 10 ticks",
         [](Button& b) { b.setHoverDelay(10); },
         [](Desk& d) {
             d.move(kInside);
             d.ticks(10);
         },
         {"entered", "tick", "tick", "tick", "tick", "tick", "tick", "tick", "tick", "tick", "tick", "hoverTimeout"}},
        {"a press cuts the hover short and starts the repeat delay",
         [](Button& b) { b.setHoverDelay(10); },
         [](Desk& d) {
             // The hover time-out is emitted at the press itself, after 3 of the 10 ticks. The
             // repeat then needs its own 5 ticks.
             d.move(kInside);
             d.ticks(3);
             d.press(kInside);
             d.ticks(5);
             d.release(kInside);
         },
         {"entered", "tick", "tick", "tick", "hoverTimeout", "pressed(0)@10,15", "tick", "tick", "tick", "tick", "tick",
          "repeated", "released", "clicked(0)"}},
        {"leaving stops the hover timer silently",
         [](Button& b) { b.setHoverDelay(3); },
         [](Desk& d) {
             d.move(kInside);
             d.move(kOutside);
             d.ticks(4);
         },
         {"entered", "exited", "tick", "tick", "tick", "tick"}},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk(c.setUp);
        c.play(desk);
        EXPECT_EQ(c.expected, desk.take());
    }
}

TEST_F(ButtonSignals, RepeatingStopsWhenTheCaptureIsLost) {
    Desk desk;
    desk.press(kInside);
    desk.ticks(6);
    // Six ticks: repeated comes on ticks 5 and 6.
    ASSERT_EQ(2, std::count(desk.log.begin(), desk.log.end(), "repeated"));
    desk.take();
    // Another window takes the mouse while the button is held: no release comes.
    EXPECT_TRUE(desk.pane.handleEvent(EC::CaptureLost, nullptr));
    desk.ticks(4);
    EXPECT_EQ((tLog{"tick", "tick", "tick", "tick"}), desk.take());
    EXPECT_TRUE(desk.pane.timers().empty() || desk.pane.timers().begin()->second == 0) << "no timer left running";
}

// The application takes the button away from its own repeat: it must live
// until its timer call is over, and leave no timer behind.
TEST_F(ButtonSignals, AButtonRemovedByItsOwnRepeatOutlivesItsTimer) {
    // Statics: the slot is stored in the button it removes.
    static std::weak_ptr<Button> watch;
    // Records whether the button still existed just after it removed itself inside its own slot.
    static bool aliveInHandler;
    Desk desk;
    watch = desk.button;
    aliveInHandler = false;
    Widget* root = desk.root.get();
    desk.button->repeated.connect([root] {
        if (auto self = watch.lock())
            root->removeChildAt(root->indexOfChild(self.get()));
        aliveInHandler = !watch.expired();
    });
    desk.press(kInside);
    // The desk drops its own reference, so removing the button from the root can leave nothing
    // holding it.
    desk.button.reset();
    desk.ticks(6);
    // Exactly one repeat, on the 5th tick. After removal no further tick reaches the button.
    EXPECT_EQ(1, std::count(desk.log.begin(), desk.log.end(), "repeated"));
    EXPECT_TRUE(aliveInHandler);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(desk.pane.timers().empty());
}

// Any Enter key-down is handled, and KeyNone emits nothing. A keypad Enter that is not a first
// press gives ",repeat". Shift gives ",mod". 'A' and a key-up are not handled.
TEST_F(ButtonSignals, TheEnterKeyFollowsTheKeyRole) {
    struct Case {
        std::int32_t role;
        std::int32_t code;
        std::uint32_t key;
        bool firstPress;
        bool handled;
        tLog expected;
    };
    const Case cases[] = {
        {Button::KeyNone, EC::KeyDown, kEnter, true, true, {}},
        {Button::KeyClick, EC::KeyDown, kEnter, true, true, {"clicked(0)"}},
        {Button::KeyClick, EC::KeyDown, kEnter | kNumpad, false, true, {"clicked(0,repeat)"}},
        {Button::KeyDoubleClick, EC::KeyDown, kEnter | kShift, true, true, {"doubleClicked(0,mod)"}},
        {Button::KeyClick, EC::KeyDown, 'A', true, false, {}},
        {Button::KeyClick, EC::KeyUp, kEnter, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.role) + " " + std::to_string(c.key));
        Desk desk([&](Button& b) { b.setKeyRole(c.role); });
        UIA::KeyEventData key;
        key.key = c.key;
        key.firstPress = c.firstPress;
        EXPECT_EQ(c.handled, desk.button->handleKey(c.code, &key));
        EXPECT_EQ(c.expected, desk.take());
    }
}

// handleKey is called directly on a button with no init and no pane. After disconnect, the second
// Enter is not counted. Destroying the button leaves its remaining connection disconnected.
TEST_F(ButtonSignals, ConnectionsCanBeCutAndDieWithTheButton) {
    auto button = std::make_shared<Button>();
    int clicks = 0;
    auto connection = button->clicked.connect([&](const ButtonImpl::tSignalData*) { ++clicks; });
    button->setKeyRole(Button::KeyClick);
    UIA::KeyEventData enter;
    enter.key = kEnter;
    button->handleKey(EC::KeyDown, &enter);
    connection.disconnect();
    button->handleKey(EC::KeyDown, &enter);
    EXPECT_EQ(1, clicks);
    auto other = button->clicked.connect([&](const ButtonImpl::tSignalData*) { ++clicks; });
    button.reset();
    EXPECT_FALSE(other.connected());
}

}  // namespace
}  // namespace VM::VWL
