#pragma once
// Pixels read back through GDI: from the screen or from a bitmap.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace VM::UIA::Testing {

// The client area as the screen shows it, 0x00RRGGBB per pixel, rows top-down.
std::vector<std::uint32_t> screenPixels(HWND hwnd, int width, int height);
// A bitmap's pixels, 0x00RRGGBB, rows top-down; the bitmap stays the caller's.
std::vector<std::uint32_t> bitmapPixels(HBITMAP bitmap, int width, int height);

}  // namespace VM::UIA::Testing
