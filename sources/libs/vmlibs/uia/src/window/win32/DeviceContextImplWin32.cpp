/*
 * Draws pictures onto a Win32 device context by passing their 32-bit pixels straight to GDI as a
 * DIB. attach binds a DC and zeroes the drawing offset, detach drops it, and setScales stores the
 * content and DPI scales. drawPicture fills the current paint rectangle, copying one to one or
 * stretching with halftone as paintCopy decides. drawPictureFrame copies one frame of a picture to
 * a point shifted by the offset. Both do nothing without a DC or pixels.
 */
#include "vm/uia/DeviceContextImpl.h"

#include "picture/PictureCopy.h"
#include "vm/uia/Picture.h"

#include <windows.h>

namespace VM::UIA {

namespace {

bool hasPixels(const Picture* picture) {
    return picture && picture->pixels() && picture->width() > 0 && picture->height() > 0;
}

// The pixels go to GDI straight from the picture: a top-down 32-bit DIB.
BITMAPINFOHEADER bitmapHeader(const Picture& picture) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = picture.width();
    header.biHeight = -picture.height();
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // Four bytes per pixel with no row padding at 32 bits, so 100 by 50 gives 20000 bytes.
    header.biSizeImage = static_cast<DWORD>(picture.height()) * static_cast<DWORD>(picture.width()) * 4;
    header.biXPelsPerMeter = 1000;
    header.biYPelsPerMeter = 1000;
    return header;
}

// BITMAPINFO begins with this header, and an uncompressed 32-bit DIB has no colour table, so the
// header alone can be passed where a BITMAPINFO is asked for.
const BITMAPINFO* info(const BITMAPINFOHEADER& header) { return reinterpret_cast<const BITMAPINFO*>(&header); }

}  // namespace

void DeviceContextImpl::attach(HDC dc) {
    m_dc = dc;
    m_offset = GP::Point{};
}

void DeviceContextImpl::detach() { m_dc = nullptr; }

void DeviceContextImpl::setScales(float contentScale, float dpiScale) {
    m_contentScale = contentScale;
    m_dpiScale = dpiScale;
}

void DeviceContextImpl::drawPicture(const Picture* picture, bool /*transparent*/) {
    // A paint structure is needed as well, because paintCopy fits the copy to its rcPaint.
    if (!m_dc || !m_paint || !hasPixels(picture))
        return;
    const RECT& r = m_paint->rcPaint;
    const DETAIL::DibCopy copy = DETAIL::paintCopy(GP::Size{picture->width(), picture->height()}, m_contentScale,
                                                   m_dpiScale, GP::Rect{r.left, r.top, r.right, r.bottom});
    const BITMAPINFOHEADER header = bitmapHeader(*picture);
    if (!copy.stretch) {
        // All of the picture's scan lines are handed over; GDI takes the part it draws from the
        // destination size and the source origin.
        SetDIBitsToDevice(m_dc, copy.destinationX, copy.destinationY, copy.destinationWidth, copy.destinationHeight,
                          copy.sourceX, copy.sourceY, 0, picture->height(), picture->pixels(), info(header),
                          DIB_RGB_COLORS);
        return;
    }
    SetStretchBltMode(m_dc, HALFTONE);
    StretchDIBits(m_dc, copy.destinationX, copy.destinationY, copy.destinationWidth, copy.destinationHeight,
                  copy.sourceX, copy.sourceY, copy.sourceWidth, copy.sourceHeight, picture->pixels(), info(header),
                  DIB_RGB_COLORS, SRCCOPY);
}

void DeviceContextImpl::drawPictureFrame(int x, int y, const Picture* picture, std::uint32_t frame,
                                         const GP::Rect* source) {
    if (!m_dc || !hasPixels(picture))
        return;
    const GP::Rect s = DETAIL::frameSource(*picture, frame, source);
    const BITMAPINFOHEADER header = bitmapHeader(*picture);
    // The source Y of this call counts up from the image's bottom edge, so the frame's bottom is
    // flipped: height 100 and a frame spanning rows 20 to 50 give 50.
    SetDIBitsToDevice(m_dc, x + m_offset.x, y + m_offset.y, s.width(), s.height(), s.left, picture->height() - s.bottom,
                      0, picture->height(), picture->pixels(), info(header), DIB_RGB_COLORS);
}

}  // namespace VM::UIA
