// Painting: the owner copies its finished picture through the window's device
// context; the background is never erased by the default procedure.
#include "window/win32/WindowImplWin32.h"

#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "exchange/win32/DropTargetImplWin32.h"

namespace VM::UIA::DETAIL {

LRESULT WindowImplWin32::onPaint(WPARAM wParam, LPARAM lParam) {
    HWND hwnd = m_hwnd;
    // A drag image over the window would be painted over: hidden meanwhile.
    IDropTargetHelper* dragImage = m_dropTarget ? m_dropTarget->dragImageHelper() : nullptr;
    if (dragImage)
        dragImage->Show(FALSE);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(hwnd, &paint);
    DeviceContextImpl* context = m_deviceContext.get();
    bool handled = false;
    if (context) {
        context->attach(dc);
        context->setPaint(&paint);
        Application* application = currentApplication();
        const bool dpiAware = application && application->isDpiAware();
        context->setScales(scaleFactor(), dpiAware ? dpiScale() : 1.0f);
        handled = sendEvent(EventCode::WindowPaint, static_cast<DeviceContext*>(context), false);
        // A handler that destroyed the window took the context with it.
        if (m_deviceContext.get() == context) {
            context->setPaint(nullptr);
            context->detach();
        }
    }
    EndPaint(hwnd, &paint);
    if (dragImage && m_dropTarget && m_dropTarget->dragImageHelper() == dragImage)
        dragImage->Show(TRUE);
    return handled ? 0 : defaultProc(WM_PAINT, wParam, lParam);
}

LRESULT WindowImplWin32::onEraseBackground(WPARAM wParam, LPARAM) {
    if (m_background) {
        auto dc = reinterpret_cast<HDC>(wParam);
        RECT clip{};
        GetClipBox(dc, &clip);
        FillRect(dc, &clip, m_background);
    }
    return 1;
}

}  // namespace VM::UIA::DETAIL
