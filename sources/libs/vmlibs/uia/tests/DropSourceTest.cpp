/*
 * Drives DropSource::trackMouse through scripted mouse steps and checks its answer after each one:
 * 0 when there is nothing to report, 1 while a left press is held and waiting, and 2 once the
 * pointer has moved far enough and any drag delay has passed. A subclass accepts presses only left
 * of x = 100 and reads the time from a global counter, which each step advances, so delays are
 * tested without waiting.
 */
#include "vm/uia/DropSource.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace EventCode = VM::UIA::EventCode;
using VM::UIA::DropSource;
using VM::UIA::MouseEventData;

// Shared by every case and never reset between them, so the cases rely only on time differences;
// PressAtClockZeroIsStillAPress sets it to 0 and then puts 5000 back.
std::uint32_t fakeNow = 5000;

// Installed by Draggable through setClock, so trackMouse sees the time that the steps set.
std::uint32_t fakeClock() { return fakeNow; }

class Draggable : public DropSource {
public:
    Draggable() { setClock(&fakeClock); }
    // Only presses left of x = 100 start tracking, so the case that presses at x = 150 gets 0, and
    // its later drag gets 0 too.
    bool acceptsPress(const MouseEventData& event) override { return event.position.x < 100; }
};

MouseEventData mouse(int x, int y, int button = 0, int action = 0) {
    MouseEventData event;
    event.position = {x, y};
    event.button = button;
    event.action = action;
    return event;
}

// advanceMs is added to the clock before the step is sent, and answer is what trackMouse must
// return for that step.
struct Step {
    std::int32_t code;
    MouseEventData event;
    std::uint32_t advanceMs;
    std::int32_t answer;
};

constexpr int kLeft = VM::UIA::MouseButton::Left;
constexpr int kPress = VM::UIA::MouseAction::Press;

TEST(DropSourceGesture, PressThenMoveFarEnoughStartsTheDrag) {
    const struct {
        const char* name;
        std::int32_t delayMs;
        bool enabled;
        std::vector<Step> steps;
    } cases[] = {
        {"a squared distance of 8 or more starts",
         0,
         true,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, kPress), 0, 1},
          {EventCode::MouseDrag, mouse(12, 11), 0, 1},  // 4 + 1 is below 8
          {EventCode::MouseDrag, mouse(12, 12), 0, 2},  // 4 + 4
          {EventCode::MouseDrag, mouse(30, 30), 0, 0}}},
        {"a move within the distance waits",
         0,
         true,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, kPress), 0, 1},
          {EventCode::MouseMove, mouse(11, 12), 0, 1},
          {EventCode::MouseMove, mouse(10, 13), 0, 2}}},
        {"the delay holds the drag back",
         200,
         true,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, kPress), 0, 1},
          {EventCode::MouseDrag, mouse(40, 40), 199, 1},
          {EventCode::MouseDrag, mouse(40, 40), 1, 2}}},
        {"release forgets the press",
         0,
         true,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, kPress), 0, 1},
          {EventCode::MouseButton, mouse(10, 10, kLeft, VM::UIA::MouseAction::Release), 0, 0},
          {EventCode::MouseDrag, mouse(40, 40), 0, 0}}},
        {"leaving forgets the press",
         0,
         true,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, kPress), 0, 1},
          {EventCode::MouseLeave, mouse(10, 10), 0, 0},
          {EventCode::MouseDrag, mouse(40, 40), 0, 0}}},
        {"double click is no press",
         0,
         true,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, VM::UIA::MouseAction::DoubleClick), 0, 0},
          {EventCode::MouseDrag, mouse(40, 40), 0, 0}}},
        {"right button is no press",
         0,
         true,
         {{EventCode::MouseButton, mouse(10, 10, VM::UIA::MouseButton::Right, kPress), 0, 0},
          {EventCode::MouseDrag, mouse(40, 40), 0, 0}}},
        {"a press the source refuses",
         0,
         true,
         {{EventCode::MouseButton, mouse(150, 10, kLeft, kPress), 0, 0}, {EventCode::MouseDrag, mouse(40, 40), 0, 0}}},
        {"disabled",
         0,
         false,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, kPress), 0, 0}, {EventCode::MouseDrag, mouse(40, 40), 0, 0}}},
        {"other codes answer nothing and keep the press",
         0,
         true,
         {{EventCode::MouseButton, mouse(10, 10, kLeft, kPress), 0, 1},
          {EventCode::MouseWheel, mouse(40, 40, 120, 1), 0, 0},
          {EventCode::MouseEnter, mouse(40, 40), 0, 0},
          {EventCode::MouseDrag, mouse(40, 40), 0, 2}}},
    };
    // Each case gets a fresh source, so no press carries over from the previous case. Delay and
    // enabled state are set before the first step. In the delay case the drag at press time + 199
    // ms still answers 1, and the one at + 200 ms answers 2.
    for (const auto& c : cases) {
        Draggable source;
        source.setDragDelay(c.delayMs);
        source.setEnabled(c.enabled);
        int index = 0;
        for (const Step& step : c.steps) {
            fakeNow += step.advanceMs;
            EXPECT_EQ(step.answer, source.trackMouse(step.code, step.event)) << c.name << ", step " << index;
            ++index;
        }
    }
}

// A press taken when the clock reads 0 must still count as a press. The next drag moves 10 in each
// axis (100 + 100 = 200, which is at least 8) and answers 2.
TEST(DropSourceGesture, PressAtClockZeroIsStillAPress) {
    Draggable source;
    fakeNow = 0;
    EXPECT_EQ(1, source.trackMouse(EventCode::MouseButton, mouse(10, 10, kLeft, kPress)));
    EXPECT_EQ(2, source.trackMouse(EventCode::MouseDrag, mouse(20, 20)));
    // Restores the shared clock for any test that runs after this one.
    fakeNow = 5000;
}

}  // namespace
