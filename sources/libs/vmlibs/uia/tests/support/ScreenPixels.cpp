/*
 * Reads pixels back through GDI into 32-bit top-down buffers. screenPixels copies the window's
 * client area from the screen DC into a DIB section, and bitmapPixels asks GetDIBits for a
 * bitmap's rows; both clear the top byte, so pixels compare as 0x00RRGGBB.
 */
#include "ScreenPixels.h"

#include <gtest/gtest.h>

namespace VM::UIA::Testing {

namespace {

// 32 bits a pixel, rows top-down.
BITMAPINFO topDownInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the first row the top one.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void dropAlpha(std::vector<std::uint32_t>& pixels) {
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
}

}  // namespace

std::vector<std::uint32_t> screenPixels(HWND hwnd, int width, int height) {
    POINT origin{0, 0};
    // The client area's corner in screen coordinates, which is where BitBlt reads from on the
    // screen DC.
    ClientToScreen(hwnd, &origin);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = topDownInfo(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    // Ensures the copy is finished before its bits are read through the pointer.
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + width * height);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    dropAlpha(pixels);
    return pixels;
}

std::vector<std::uint32_t> bitmapPixels(HBITMAP bitmap, int width, int height) {
    BITMAPINFO info = topDownInfo(width, height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    const int lines = GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A short read is recorded as a test failure, but the pixels are still returned.
    EXPECT_EQ(height, lines);
    dropAlpha(pixels);
    return pixels;
}

}  // namespace VM::UIA::Testing
