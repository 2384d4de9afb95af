#pragma once
// Widgets for the tests: each paints its box in one colour and records what
// the pane tells it, so a test can read both the pixels and the calls.

#include "vm/gp/Identifier.h"
#include "vm/gp/Region.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/PaintContext.h"
#include "vm/vwl/Widget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VM::VWL::Testing {

// Calls as "name:code" lines, shared by every widget of a test.
using tLog = std::vector<std::string>;

class PaintedWidget : public Widget {
public:
    PaintedWidget(std::uint32_t colour, tLog* log = nullptr) : m_colour(colour), m_log(log) {}

    GP::Identifier typeName() const override { return GP::Identifier(std::string("PaintedWidget")); }
    void paint(PaintContext& context) override {
        context.fillAndFrame({0, 0, size().width, size().height}, m_colour, 0);
        ++paints;
    }
    void handleMouse(std::int32_t code, const UIA::MouseEventData& event) override {
        record(std::to_string(code) + "@" + std::to_string(event.position.x) + "," + std::to_string(event.position.y));
    }
    void handleWheel(const WheelData& wheel, std::int32_t axis) override {
        record("wheel" + std::to_string(wheel.steps) + "/" + std::to_string(axis));
    }
    bool handleKey(std::int32_t code, const void*) override {
        record("key" + std::to_string(code));
        return acceptKeys;
    }
    void onTimer() override {
        record("timer");
        if (onTimerHook)
            onTimerHook();
    }
    void onShow(bool shown) override { record(shown ? "show" : "hide"); }
    void onAttach(bool attached) override { record(attached ? "attach" : "detach"); }
    void afterLayout() override {
        ++layouts;
        if (relayoutAlways)
            invalidateLayout();
    }

    void setColour(std::uint32_t colour) {
        m_colour = colour;
        markDirty(0);
    }

    int paints = 0;
    int layouts = 0;
    bool relayoutAlways = false;
    bool acceptKeys = false;
    std::function<void()> onTimerHook;

private:
    void record(const std::string& what) {
        if (m_log)
            m_log->push_back(id().str() + ":" + what);
    }

    std::uint32_t m_colour;
    tLog* m_log;
};

inline std::shared_ptr<PaintedWidget> makeWidget(std::uint32_t colour, const GP::Rect& box, tLog* log = nullptr) {
    auto widget = std::make_shared<PaintedWidget>(colour, log);
    widget->setPosition({box.left, box.top});
    widget->setSize({box.width(), box.height()});
    return widget;
}

// The toolkit started for one test; regions must be gone before TearDown.
class VwlFixture : public ::testing::Test {
protected:
    void SetUp() override { init_vwl(); }
    void TearDown() override { exit_vwl(); }
};

inline std::uint32_t pixelAt(const UIA::Picture& picture, int x, int y) {
    return picture.pixels()[static_cast<std::ptrdiff_t>(y) * picture.width() + x];
}

// The rectangles of a region as text, for messages.
std::string describeRegion(const GP::Region& region);
// Every pixel of both pictures equal; the first difference is reported.
::testing::AssertionResult samePixels(const UIA::Picture& expected, const UIA::Picture& actual);
// Writes the picture as a PNG a person can open, under the build folder.
void writePicture(const UIA::Picture& picture, const std::string& name);

}  // namespace VM::VWL::Testing
