#pragma once
// Widget windows in tests: an application bound to the process's module for
// the length of a test, message pumping, the screen read back and input
// driven through the X server.

#include "vm/uia/Application.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/vwl/Window.h"

#include "MessagePumping.h"
#include "ScreenPixels.h"
#include "XSession.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace VM::VWL::Testing {

using WidgetWindow = Window<UIA::StandaloneWindow>;

// The window layer and the toolkit started, with a fresh application.
class WidgetWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible widget window whose client area has the size and screen position given.
    WidgetWindow* createWindow(const std::shared_ptr<Widget>& root, int width, int height, int x = 100, int y = 100);

    std::vector<WidgetWindow*> m_windows;
};

HWND hwndOf(UIA::WindowBase& window);

using UIA::Testing::pumpMessages;
using UIA::Testing::pumpUntil;
using UIA::Testing::runX;
using UIA::Testing::screenPixels;
using UIA::Testing::screenPoint;

}  // namespace VM::VWL::Testing
