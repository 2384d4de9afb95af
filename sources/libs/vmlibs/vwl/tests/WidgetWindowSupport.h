#pragma once
// Widget windows in tests: an application bound to the process's module for
// the length of a test, message pumping, the screen read back and input
// driven through the X server.

#include "vm/uia/Application.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/vwl/Window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VM::VWL::Testing {

using WidgetWindow = Window<UIA::StandaloneWindow>;

// The window layer and the toolkit started, with a fresh application.
class WidgetWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A visible widget window whose client area has the size and screen position given.
    WidgetWindow* createWindow(const std::shared_ptr<Widget>& root, int width, int height, int x = 100,
                               int y = 100);

    std::vector<WidgetWindow*> m_windows;
};

HWND hwndOf(UIA::WindowBase& window);
void pumpMessages(int milliseconds);
bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 3000);
// A shell command of the X session (xdotool), waited for while messages are pumped.
bool runX(const std::string& commandLine);
// "x y" of a client point on the screen, for xdotool.
std::string screenPoint(HWND hwnd, int x, int y);
// The client area as the screen shows it, 0x00RRGGBB per pixel, rows top-down.
std::vector<std::uint32_t> screenPixels(HWND hwnd, int width, int height);

}  // namespace VM::VWL::Testing
