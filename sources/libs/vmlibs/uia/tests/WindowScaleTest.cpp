/*
 * Checks the window scale helpers: the DPI scale is dpi / 96 in floating point, and the scale
 * factor rounds it up, so 120 DPI gives 1.25 and a factor of 2. Relative mouse motion follows
 * 0.019 × speed^1.747, which is about 1.061 at speed 10 (10^1.747 ≈ 55.85).
 */
#include "../src/window/WindowScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace VM::UIA::DETAIL;

TEST(WindowScale, TheScaleFactorIsTheDpiScaleRoundedUpInFloatingPoint) {
    struct Case {
        unsigned dpi;
        float dpiScale;
        float factor;
    };
    // 120 and 144 DPI: an integer division (dpi / 96) would give a factor of 1.
    const Case cases[] = {{96, 1.0f, 1},  {120, 1.25f, 2}, {144, 1.5f, 2},
                          {192, 2.0f, 2}, {240, 2.5f, 3},  {72, 0.75f, 1}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.dpiScale, dpiScaleOf(c.dpi)) << c.dpi;
        EXPECT_FLOAT_EQ(c.factor, scaleFactorOf(dpiScaleOf(c.dpi))) << c.dpi;
    }
}

TEST(WindowScale, RelativeMotionGrowsWithTheMouseSpeed) {
    EXPECT_NEAR(1.0611, relativeMotionFactor(10), 0.0005);
    // At speed 1 the power is 1, so only the constant remains.
    EXPECT_NEAR(0.019, relativeMotionFactor(1), 1e-9);
    EXPECT_NEAR(std::pow(20.0, 1.747) * 0.019, relativeMotionFactor(20), 1e-9);
}

}  // namespace
