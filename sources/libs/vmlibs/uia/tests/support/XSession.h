#pragma once
// Input driven through the X server the tests' windows live on.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace VM::UIA::Testing {

// Runs a shell command line of the X session (xdotool) and waits for it, pumping
// messages meanwhile; a success when it exited with 0, otherwise how it ended.
testing::AssertionResult runX(const std::string& commandLine);
// "x y" of a client point on the screen, for xdotool.
std::string screenPoint(HWND hwnd, int x, int y);

}  // namespace VM::UIA::Testing
