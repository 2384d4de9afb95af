/*
 * Builds the drop source for drags started here. The constructor can hand a drag image to the
 * shell's drag-image helper, first turning the picture into one of two kinds of bitmap.
 * QueryContinueDrag and GiveFeedback steer the drag while OLE's loop runs. The reference count is
 * kept but never deletes the object: its creator deletes it once the drag ends, after reading
 * wasCancelled.
 */
#include "exchange/win32/DropSourceImplWin32.h"

#include "vm/uia/DragImage.h"
#include "vm/uia/Picture.h"
#include "vm/uia/PictureDC.h"

#include <cstring>

namespace VM::UIA::DETAIL {

namespace {

// Colour key of an opaque drag image; pixels of exactly this colour are shown as transparent.
constexpr COLORREF kOpaqueColourKey = 0xC0C0C0;

// A picture with alpha becomes a 32-bit top-down bitmap whose header says
// where the alpha channel is.
HBITMAP alphaBitmapOf(const Picture& picture) {
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof(header);
    header.bV5Width = picture.width();
    // A negative height makes the bitmap top-down, so the picture's first row is the top row.
    header.bV5Height = -picture.height();
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0xFF0000;
    header.bV5GreenMask = 0xFF00;
    header.bV5BlueMask = 0xFF;
    header.bV5AlphaMask = 0xFF000000;
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr || bits == nullptr)
        return bitmap;
    // Copies the picture whole, width times height pixels of 4 bytes each, so a 10x3 picture
    // copies 120 bytes. The picture must hold its pixels without padding, in the order the masks
    // give.
    std::memcpy(bits, picture.pixels(), std::size_t(picture.width()) * picture.height() * 4);
    // Completes pending GDI work before the bitmap is handed on.
    GdiFlush();
    return bitmap;
}

// An opaque picture is drawn 1:1 into a screen-compatible bitmap.
HBITMAP opaqueBitmapOf(const Picture& picture) {
    PictureDC context(GP::Size{picture.width(), picture.height()});
    context.drawPictureFrame(0, 0, &picture, 0);
    return context.detachBitmap();
}

}  // namespace

DropSourceImplWin32::DropSourceImplWin32(IDataObject* data, const DragImage* image) {
    // Balanced by OleUninitialize in the destructor, which runs whether or not an image was set
    // up.
    OleInitialize(nullptr);
    if (image == nullptr || !image->picture || image->picture->width() <= 0 || image->picture->height() <= 0)
        return;
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDragSourceHelper,
                                reinterpret_cast<void**>(&m_imageHelper))))
        return;
    const Picture& picture = *image->picture;
    SHDRAGIMAGE shown = {};
    shown.sizeDragImage = SIZE{picture.width(), picture.height()};
    shown.ptOffset = POINT{image->hotSpot.x, image->hotSpot.y};
    // CLR_NONE leaves transparency to the alpha channel alone.
    shown.crColorKey = picture.hasAlpha() ? CLR_NONE : kOpaqueColourKey;
    shown.hbmpDragImage = picture.hasAlpha() ? alphaBitmapOf(picture) : opaqueBitmapOf(picture);
    if (shown.hbmpDragImage == nullptr)
        return;
    // The helper owns the bitmap only when it takes it.
    m_imageShown = SUCCEEDED(m_imageHelper->InitializeFromBitmap(&shown, data));
    if (!m_imageShown)
        DeleteObject(shown.hbmpDragImage);
}

DropSourceImplWin32::~DropSourceImplWin32() {
    if (m_imageHelper != nullptr)
        m_imageHelper->Release();
    OleUninitialize();
}

HRESULT DropSourceImplWin32::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IDropSource) || IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<IDropSource*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DropSourceImplWin32::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG DropSourceImplWin32::Release() { return static_cast<ULONG>(InterlockedDecrement(&m_references)); }

// Escape cancels and is remembered, so the drag's result says cancelled. Releasing every mouse
// button drops, and anything else keeps dragging.
HRESULT DropSourceImplWin32::QueryContinueDrag(BOOL escapePressed, DWORD keyState) {
    if (escapePressed) {
        m_cancelled = true;
        return DRAGDROP_S_CANCEL;
    }
    if ((keyState & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0)
        return DRAGDROP_S_DROP;
    return S_OK;
}

// The system's cursors show the current effect.
HRESULT DropSourceImplWin32::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

}  // namespace VM::UIA::DETAIL
