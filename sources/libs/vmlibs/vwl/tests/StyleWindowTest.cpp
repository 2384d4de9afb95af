// A styled button on a real window: the pointer moved and pressed through the
// X server changes the painted pixels as the built-in sheet's states say,
// with no restyle between the states.
#include "StyledWidget.h"
#include "WidgetTestSupport.h"
#include "WidgetWindowSupport.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/Canvas.h"

#include <gtest/gtest.h>

namespace VM::VWL {
namespace {

using Testing::pumpUntil;
using Testing::runX;
using Testing::screenPixels;
using Testing::screenPoint;
using Testing::StyledWidget;

using StyleWindowTest = Testing::WidgetWindowFixture;

// Pixel (x, y) of a captured frame is at index y * Width + x.
constexpr int Width = 200;
constexpr int Height = 100;

TEST_F(StyleWindowTest, TheButtonFollowsHoverAndPressOfThePointerWithoutARestyle) {
    auto bar = std::make_shared<StyledWidget>("Bar");
    auto button = std::make_shared<StyledWidget>("Button");
    bar->addChild(button, "button");
    button->setPosition({40, 30});
    button->setSize({100, 40});
    button->setRepaintOnHover(true);
    Testing::WidgetWindow* window = createWindow(bar, Width, Height);
    HWND hwnd = Testing::hwndOf(*window);
    ASSERT_NE(nullptr, hwnd);

    std::vector<std::uint32_t> pixels;
    // Pumps until the pixel at (90, 50) has the given colour; that point lies inside the button,
    // which spans x 40..139 and y 30..69. The last capture stays in pixels, so the checks that
    // follow read that same frame.
    const auto shows = [&](std::uint32_t rgb) {
        return pumpUntil([&] {
            pixels = screenPixels(hwnd, Width, Height);
            return pixels[50 * Width + 90] == rgb;
        });
    };
    // Prints the watched pixel for failure messages, or 0 when nothing has been captured yet.
    const auto seen = [&] { return ::testing::PrintToString(pixels.empty() ? 0u : pixels[50 * Width + 90]); };

    ASSERT_TRUE(shows(0xC0C0C0)) << seen();
    EXPECT_EQ(0x202020u, pixels[5 * Width + 5]) << "the bar's own colour";
    // (40, 30) is the button's top-left corner, where its frame is painted.
    EXPECT_EQ(0x808080u, pixels[30 * Width + 40]) << "the button's frame";
    // The count is taken after the first styled paint, so later hover and press changes can be
    // compared against it.
    const int restyles = button->restyles;
    ASSERT_GE(restyles, 1);

    // screenPoint turns window point (90, 50) into the screen coordinates xdotool needs, putting
    // the pointer inside the button.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 90, 50)));
    ASSERT_TRUE(shows(0xD0D0D0)) << "over: " << seen();
    Testing::writePicture(*window->canvas().picture(), "styled-button-over");
    ASSERT_TRUE(runX("xdotool mousedown 1"));
    ASSERT_TRUE(shows(0xB0B0B0)) << "down: " << seen();
    Testing::writePicture(*window->canvas().picture(), "styled-button-down");
    ASSERT_TRUE(runX("xdotool mouseup 1"));
    ASSERT_TRUE(shows(0xD0D0D0)) << "released over it: " << seen();
    // (10, 90) is left of and below the button, so the pointer leaves it and the colour returns to
    // the plain state.
    ASSERT_TRUE(runX("xdotool mousemove " + screenPoint(hwnd, 10, 90)));
    ASSERT_TRUE(shows(0xC0C0C0)) << "left: " << seen();
    EXPECT_EQ(0x202020u, pixels[5 * Width + 5]);
    EXPECT_EQ(restyles, button->restyles) << "states repaint, they do not restyle";
}

}  // namespace
}  // namespace VM::VWL
