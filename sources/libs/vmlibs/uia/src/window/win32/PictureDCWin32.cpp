/*
 * Offscreen drawing surface: a memory DC with a screen-compatible bitmap selected into it. The
 * destructor frees both, while detachBitmap frees only the DC and hands the bitmap to the caller.
 */
#include "vm/uia/PictureDC.h"

#include <windows.h>

namespace VM::UIA {

PictureDC::PictureDC(const GP::Size& size) : m_size(size) {
    HDC memory = CreateCompatibleDC(nullptr);
    // Compatible with the screen, not with the memory DC, which would give a monochrome bitmap.
    HDC screen = GetDC(nullptr);
    m_bitmap = CreateCompatibleBitmap(screen, size.width, size.height);
    ReleaseDC(nullptr, screen);
    if (memory && m_bitmap)
        m_previousBitmap = SelectObject(memory, m_bitmap);
    attach(memory);
}

PictureDC::~PictureDC() { release(true); }

HBITMAP PictureDC::detachBitmap() {
    HBITMAP bitmap = m_bitmap;
    release(false);
    return bitmap;
}

void PictureDC::release(bool deleteBitmap) {
    if (HDC memory = dc()) {
        // The original bitmap goes back in before DeleteDC, so ours is no longer selected when it
        // is deleted or handed out.
        if (m_previousBitmap)
            SelectObject(memory, static_cast<HGDIOBJ>(m_previousBitmap));
        DeleteDC(memory);
        detach();
    }
    m_previousBitmap = nullptr;
    if (deleteBitmap && m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
}

}  // namespace VM::UIA
