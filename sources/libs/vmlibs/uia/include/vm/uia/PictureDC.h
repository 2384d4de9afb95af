#pragma once
// A memory device context with a screen-compatible bitmap: pictures drawn into
// it become a bitmap that the caller can take (the drag image).

#include "vm/gp/Geometry.h"
#include "vm/uia/DeviceContextImpl.h"

struct HBITMAP__;
typedef HBITMAP__* HBITMAP;

namespace VM::UIA {

class PictureDC : public DeviceContextImpl {
public:
    explicit PictureDC(const GP::Size& size);
    ~PictureDC() override;

    const GP::Size& size() const { return m_size; }
    // Hands the bitmap to the caller, who deletes it; the context has no DC afterwards.
    HBITMAP detachBitmap();

private:
    void release(bool deleteBitmap);

    GP::Size m_size;
    HBITMAP m_bitmap = nullptr;
    void* m_previousBitmap = nullptr;
};

}  // namespace VM::UIA
