#pragma once
// The device context of one native window (and the base of PictureDC): bound
// to the system's DC only between the start and the end of a paint.

#include "vm/gp/Geometry.h"
#include "vm/uia/DeviceContext.h"

#include <cstdint>

// The same declarations as <windows.h> makes under STRICT, so callers need not include it.
struct HDC__;
typedef HDC__* HDC;
struct tagPAINTSTRUCT;

namespace VM::UIA {

class DeviceContextImpl : public DeviceContext {
public:
    DeviceContextImpl() = default;

    // Binds a DC, with the drawing offset back at (0, 0); detach unbinds it.
    void attach(HDC dc);
    void detach();
    HDC dc() const { return m_dc; }

    // Set by the window around one paint.
    void setPaint(const tagPAINTSTRUCT* paint) { m_paint = paint; }
    void setScales(float contentScale, float dpiScale);
    float dpiScale() const { return m_dpiScale; }

    void drawPicture(const Picture* picture, bool transparent) override;
    float scale() const override { return m_contentScale; }

    // One animation frame (or the given part of the picture) 1:1 at (x, y) plus
    // the drawing offset. The frame index is unsigned and limited to the last frame.
    void drawPictureFrame(int x, int y, const Picture* picture, std::uint32_t frame, const GP::Rect* source = nullptr);

private:
    HDC m_dc = nullptr;
    GP::Point m_offset;
    const tagPAINTSTRUCT* m_paint = nullptr;
    float m_contentScale = 1.0f;
    float m_dpiScale = 1.0f;
};

}  // namespace VM::UIA
