// The wheel advances one frame every second call while it runs, naming the frame in its
// "step" attribute.

#include "PageAttributes.h"
#include "SpinningProgressWheel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace VM::TEST {
namespace {

// Reads the step attribute and turns its absence into "(none)", so a wheel that never named a
// frame compares as a plain string.
std::string stepOf(const SpinningProgressWheel& wheel) {
    const std::string* step = wheel.attribute(PageAttributes::step());
    return step ? *step : "(none)";
}

// Each case gives the total number of onTimer calls before its checks. The expected frame is that
// count halved, rounded down, modulo twelve: call 23 gives 23/2 = 11, and call 24 gives 12 mod 12
// = 0 with "S0".
TEST(SpinningProgressWheelTest, CallCountToFrame) {
    struct tCase {
        int call;
        unsigned frame;
        const char* step;
    };
    const tCase cases[] = {
        {1, 0, "(none)"}, {2, 1, "S1"},    {3, 1, "S1"},    {4, 2, "S2"},  {5, 2, "S2"},  {6, 3, "S3"},
        {8, 4, "S4"},     {10, 5, "S5"},   {12, 6, "S6"},   {14, 7, "S7"}, {16, 8, "S8"}, {18, 9, "S9"},
        {20, 10, "S10"},  {22, 11, "S11"}, {23, 11, "S11"}, {24, 0, "S0"}, {25, 0, "S0"}, {26, 1, "S1"},
    };
    auto wheel = std::make_shared<SpinningProgressWheel>();
    wheel->start();
    int calls = 0;
    // Calls add up across cases, so the cases must keep rising call counts.
    for (const tCase& c : cases) {
        while (calls < c.call) {
            wheel->onTimer();
            ++calls;
        }
        EXPECT_EQ(unsigned(c.call), wheel->tickCount()) << c.call;
        EXPECT_EQ(c.frame, wheel->frame()) << c.call;
        EXPECT_EQ(c.step, stepOf(*wheel)) << c.call;
    }
}

TEST(SpinningProgressWheelTest, AStoppedWheelChangesNothingAndARestartBeginsAgain) {
    auto wheel = std::make_shared<SpinningProgressWheel>();
    // Ticks before start leave the count at zero and set no attribute.
    for (int i = 0; i < 3; ++i)
        wheel->onTimer();
    EXPECT_EQ(0u, wheel->tickCount());
    EXPECT_EQ("(none)", stepOf(*wheel));

    wheel->start();
    for (int i = 0; i < 7; ++i)
        wheel->onTimer();
    // Seven ticks give frame 7/2 = 3. The five ticks after stop change neither the count, the
    // frame nor the attribute.
    wheel->stop();
    for (int i = 0; i < 5; ++i)
        wheel->onTimer();
    EXPECT_FALSE(wheel->running());
    EXPECT_EQ(7u, wheel->tickCount());
    EXPECT_EQ(3u, wheel->frame());
    EXPECT_EQ("S3", stepOf(*wheel));

    // The attribute keeps its last value until the second call after the restart.
    wheel->start();
    // start zeroes the count and the frame without touching the step attribute.
    EXPECT_EQ(0u, wheel->tickCount());
    EXPECT_EQ(0u, wheel->frame());
    wheel->onTimer();
    EXPECT_EQ("S3", stepOf(*wheel));
    wheel->onTimer();
    EXPECT_EQ("S1", stepOf(*wheel));
}

}  // namespace
}  // namespace VM::TEST
