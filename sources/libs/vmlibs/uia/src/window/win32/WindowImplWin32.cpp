/*
 * Implements the Win32 half of a window. The object binds to one native window through attach, and
 * it carries out the owner's window operations by calling the native API on that handle. It keeps
 * the GDI objects it created, the background brush and the small icon, until it or the window
 * goes. The native window's GWLP_USERDATA slot is cleared by the destructor, releaseOwner and
 * nativeWindowGone before the object stops serving messages. Rectangles from the owner are
 * multiplied by dpiScale before they reach the native API, as invalidateRect and the minimum and
 * maximum size handling show.
 */
#include "window/win32/WindowImplWin32.h"

#include "window/LayeredPixels.h"
#include "window/WindowScale.h"
#include "vm/gp/Dpi.h"
#include "vm/gp/Module.h"
#include "vm/gp/Region.h"
#include "vm/gp/Text.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/HMenu.h"
#include "vm/uia/Picture.h"
#include "vm/uia/StandardCursors.h"
#include "vm/uia/WindowBase.h"
#include "exchange/win32/DropTargetImplWin32.h"

#include <cmath>

namespace VM::UIA::DETAIL {

// Starts unbound: no handle, device context or drop target until attach and createDropTarget
// supply them.
WindowImplWin32::WindowImplWin32(WindowBase* owner, bool deletesOwner) : WindowImpl(owner, deletesOwner) {}

WindowImplWin32::~WindowImplWin32() {
    // Clearing the user-data slot first keeps a message that arrives later from reaching a deleted
    // object.
    if (m_hwnd)
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    // The background brush belongs to this object whether or not the native window still exists.
    if (m_background)
        DeleteObject(m_background);
    // A native window that outlives this object keeps showing its small icon.
    if (m_smallIcon && !m_hwnd)
        DestroyIcon(m_smallIcon);
}

HWND WindowImplWin32::hwndOf(const WindowBase* window) {
    // Null for a null window, for an impl of another type, or for one that is not bound yet;
    // setParent passes that null on to SetParent, which detaches the window.
    const auto* impl = window ? dynamic_cast<const WindowImplWin32*>(window->impl()) : nullptr;
    return impl ? impl->hwnd() : nullptr;
}

void WindowImplWin32::attach(HWND hwnd) {
    // Rebinding the same handle returns early, so its drop target and device context survive.
    if (hwnd == m_hwnd)
        return;
    // The drop target was registered for the old handle, so it goes first; a new one comes only
    // from createDropTarget.
    m_dropTarget.reset();
    m_hwnd = hwnd;
    m_deviceContext.reset();
    if (hwnd)
        m_deviceContext = std::make_unique<DeviceContextImpl>();
}

void WindowImplWin32::createDropTarget() {
    // Does nothing while unbound, without an owner, or once a target exists, so repeated calls
    // register only once.
    if (m_hwnd && m_owner && !m_dropTarget)
        m_dropTarget.reset(new DropTargetImplWin32(m_hwnd, *m_owner, m_owner));
}

LRESULT WindowImplWin32::defaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // m_defaultProc starts as DefWindowProcW; every handler falls back on this for messages it
    // does not consume.
    return CallWindowProcW(m_defaultProc, m_hwnd, message, wParam, lParam);
}

// The order matters: clearing the slot and unbinding come before the owner forgets this impl. The
// icon is destroyed here, unlike in the destructor, because no window shows it any more. Deletion
// itself is deferred.
void WindowImplWin32::nativeWindowGone() {
    if (m_hwnd)
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    attach(nullptr);
    if (m_background) {
        DeleteObject(m_background);
        m_background = nullptr;
    }
    if (m_smallIcon) {
        DestroyIcon(m_smallIcon);
        m_smallIcon = nullptr;
    }
    if (m_owner)
        m_owner->forgetImpl();
    setDeletePending();
}

bool WindowImplWin32::releaseOwner() {
    // No message may find this object through the native window any more.
    if (m_hwnd)
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
    // Nor any drag, which OLE delivers to the drop target directly, even from a loop
    // nested in the message still running; the target itself goes with this object.
    if (m_dropTarget)
        m_dropTarget->revoke();
    return WindowImpl::releaseOwner();
}

// Returns 1 while unbound, without an application, or when the application is not DPI-aware.
// Otherwise it prefers the per-window DPI lookup, falls back to the monitor's effective DPI, and
// returns 1 if neither lookup yields a pointer.
float WindowImplWin32::dpiScale() const {
    Application* application = currentApplication();
    if (!m_hwnd || !application || !application->isDpiAware())
        return 1.0f;
    if (auto forWindow = reinterpret_cast<UINT(WINAPI*)(HWND)>(GP::lookupGetDpiForWindow()))
        return dpiScaleOf(forWindow(m_hwnd));
    using tForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (auto forMonitor = reinterpret_cast<tForMonitor>(GP::lookupGetDpiForMonitor())) {
        UINT x = 0, y = 0;
        // A window on no monitor yields null here and so keeps the scale at 1.
        HMONITOR monitor = MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTONULL);
        if (monitor && SUCCEEDED(forMonitor(monitor, 0 /* effective DPI */, &x, &y)))
            return dpiScaleOf(x);
    }
    return 1.0f;
}

float WindowImplWin32::scaleFactor() const { return scaleFactorOf(dpiScale()); }

// An empty picture is not a failure: the function returns true without touching the window.
bool WindowImplWin32::updateLayered(const Picture& picture) {
    const int w = picture.width(), h = picture.height();
    if (!picture.pixels() || w <= 0 || h <= 0)
        return true;
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // With a positive height the DIB is bottom-up, which is the row order
    // writePremultipliedBottomUp writes.
    info.bmiHeader.biHeight = h;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The DC is checked here as well, since CreateDIBSection was already given it. On failure,
    // whatever was created is released and false is returned.
    if (!memory || !bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        if (memory)
            DeleteDC(memory);
        return false;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Pending GDI work must be flushed before the section's bits are written directly.
    GdiFlush();
    writePremultipliedBottomUp(picture.pixels(), w, h, static_cast<std::uint32_t*>(bits));
    SIZE size{w, h};
    POINT source{0, 0};
    // AC_SRC_ALPHA with a constant alpha of 255 blends by each pixel's own alpha, which
    // UpdateLayeredWindow expects premultiplied.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    UpdateLayeredWindow(m_hwnd, nullptr, nullptr, &size, memory, &source, 0, &blend, ULW_ALPHA);
    // The original bitmap goes back into the DC before the DC and the bitmap are deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return true;
}

bool WindowImplWin32::isVisible() const { return m_hwnd && IsWindowVisible(m_hwnd); }

void WindowImplWin32::showTitle() {
    // The marker lives only in the shown text, and m_title stays bare. For example, "Notes" shows
    // as "Notes*" while modified and as "Notes" again once cleared.
    const std::string shown = m_modified ? m_title + "*" : m_title;
    SetWindowTextW(m_hwnd, GP::utf8ToUtf16(shown).c_str());
}

void WindowImplWin32::setTitle(const char* title) {
    m_title = title ? title : "";
    m_titleStored = true;
    showTitle();
}

void WindowImplWin32::setModified(bool modified) {
    // An unchanged flag returns early, so the native title is not rewritten.
    if (modified == m_modified)
        return;
    // If the title was never set through setTitle, the native text is read once, so the marker is
    // added to the real title rather than to an empty one.
    if (!m_titleStored) {
        const int length = GetWindowTextLengthW(m_hwnd);
        // The buffer holds one extra unit for the terminator; the resize keeps only the count that
        // GetWindowTextW returned.
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(m_hwnd, text.data(), length + 1)));
        m_title = GP::utf16ToUtf8(text);
        m_titleStored = true;
    }
    m_modified = modified;
    showTitle();
}

void WindowImplWin32::setMenuBar(const HMenuBar& menuBar) {
    // Child windows cannot carry a menu bar, so they are skipped.
    if (!m_hwnd || (GetWindowLongW(m_hwnd, GWL_STYLE) & WS_CHILD))
        return;
    // Adding a bar to a window that had none takes height from the client area; this size is
    // restored further down. Replacing one bar with another keeps the client height, so no restore
    // is needed then.
    const GP::Size before = clientSize(true);
    HMENU old = GetMenu(m_hwnd);
    // The menu already in place is kept, not destroyed under the window.
    if (old != nullptr && old == menuBar.handle()) {
        m_menu = old;
        return;
    }
    SetMenu(m_hwnd, menuBar.handle());
    DrawMenuBar(m_hwnd);
    m_menu = menuBar.handle();
    if (old)
        DestroyMenu(old);
    else
        setClientSize(before, true);
}

void WindowImplWin32::setIcon(AppModule*, std::int32_t resourceId) {
    HINSTANCE instance = nullptr;
    GP::moduleHandle(instance);
    HICON big = LoadIconW(instance, MAKEINTRESOURCEW(resourceId));
    if (!big)
        return;
    // The small icon is loaded at the system small-icon metrics. If that load fails, the big icon
    // serves both slots.
    auto small = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    SendMessageW(m_hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small ? small : big));
    // LoadIconW's icon is shared; the small one is ours, and the one it replaced goes.
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
    m_smallIcon = small;
}

void WindowImplWin32::setCursor(HCURSOR cursor) {
    // Remembered so that resetCursor can tell whether a cursor was set.
    m_cursor = cursor;
    SetCursor(cursor);
}

void WindowImplWin32::resetCursor() {
    // Does nothing when no cursor is set; otherwise it clears the cursor and falls back to
    // standardCursors[0].
    if (!m_cursor)
        return;
    m_cursor = nullptr;
    SetCursor(standardCursors[0]);
}

// SW_SHOWNA shows the window without activating it.
void WindowImplWin32::show(bool visible) { ShowWindow(m_hwnd, visible ? SW_SHOWNA : SW_HIDE); }

void WindowImplWin32::bringToTop() {
    // Only the z-order changes. positionFlags adds SWP_DEFERERASE while m_deferredErase is set.
    SetWindowPos(m_hwnd, HWND_TOP, 0, 0, 0, 0, positionFlags(SWP_NOSIZE | SWP_NOMOVE | SWP_NOOWNERZORDER));
}

void WindowImplWin32::destroy() {
    if (m_hwnd)
        DestroyWindow(m_hwnd);
}

void WindowImplWin32::maximize() { ShowWindow(m_hwnd, SW_MAXIMIZE); }
void WindowImplWin32::minimize() { ShowWindow(m_hwnd, SW_MINIMIZE); }
void WindowImplWin32::restore() { ShowWindow(m_hwnd, SW_RESTORE); }
bool WindowImplWin32::isMaximized() const { return m_hwnd && IsZoomed(m_hwnd); }
bool WindowImplWin32::isMinimized() const { return m_hwnd && IsIconic(m_hwnd); }

void WindowImplWin32::zoom() {
    // Works only in the normal state. The owner supplies the preferred client size; if no handler
    // answers, nothing changes.
    if (!isNormal())
        return;
    GP::Size preferred;
    if (sendEvent(EventCode::WindowPreferredSize, &preferred, false))
        setClientSize(preferred, true);
}

bool WindowImplWin32::isZoomed() {
    if (!isNormal())
        return false;
    GP::Size preferred;
    // True when the owner gives no preferred size, or when the client size equals it. For example,
    // with a preferred size of 800x600 and a client of 800x600 it returns true.
    return !sendEvent(EventCode::WindowPreferredSize, &preferred, false) || clientSize(true) == preferred;
}

void WindowImplWin32::invalidate() { InvalidateRect(m_hwnd, nullptr, FALSE); }

void WindowImplWin32::invalidateRect(const GP::Rect& rect) {
    // The rectangle is scaled outward: floor on left and top, ceil on right and bottom, so partly
    // covered pixels are included. At a scale of 1.5, left 10.5 becomes 15 and right 20.3 becomes
    // 31.
    const float s = dpiScale();
    const RECT r{static_cast<LONG>(std::floor(rect.left * s)), static_cast<LONG>(std::floor(rect.top * s)),
                 static_cast<LONG>(std::ceil(rect.right * s)), static_cast<LONG>(std::ceil(rect.bottom * s))};
    InvalidateRect(m_hwnd, &r, FALSE);
}

void WindowImplWin32::invalidateRegion(const GP::Region& region) {
    // A region without nodes is either empty or the single rectangle of its bounds. Otherwise each
    // node is invalidated separately.
    if (region.nodeCount() == 0) {
        if (!region.isEmpty())
            invalidateRect(region.bounds());
        return;
    }
    for (const GP::RegionNode* node = region.firstNode(); node; node = node->next)
        invalidateRect(node->rect);
}

void WindowImplWin32::update() { UpdateWindow(m_hwnd); }

void WindowImplWin32::setParent(WindowBase* parent) { SetParent(m_hwnd, hwndOf(parent)); }

void WindowImplWin32::clientToScreen(GP::Point& point) const {
    // Unlike invalidateRect, no DPI scaling is applied here: the coordinates pass straight
    // through.
    POINT p{point.x, point.y};
    ClientToScreen(m_hwnd, &p);
    point = GP::Point{p.x, p.y};
}

void WindowImplWin32::screenToClient(GP::Point& point) const {
    POINT p{point.x, point.y};
    ScreenToClient(m_hwnd, &p);
    point = GP::Point{p.x, p.y};
}

void WindowImplWin32::setFocus() { SetFocus(m_hwnd); }

bool WindowImplWin32::activateTopLevel() {
    // Focuses the top-level ancestor, and the result is true whatever SetFocus does.
    SetFocus(GetAncestor(m_hwnd, GA_ROOT));
    return true;
}

void WindowImplWin32::beginRelativeMouse() {
    // Registers for raw input so WM_INPUT arrives, which windowMessage routes to onMouseMessage.
    // Capture keeps mouse messages coming to this window.
    RAWINPUTDEVICE device{1, 2, 0, nullptr};
    RegisterRawInputDevices(&device, 1, sizeof device);
    SetCapture(m_hwnd);
    m_captured = true;
}

void WindowImplWin32::endRelativeMouse() {
    // RIDEV_REMOVE undoes the registration. Capture is released only if this window still holds
    // it.
    RAWINPUTDEVICE device{1, 2, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&device, 1, sizeof device);
    m_captured = false;
    if (GetCapture() == m_hwnd)
        ReleaseCapture();
}

// Uses the same state codes that WM_SIZE maps to: 0 normal, 1 maximized, 2 minimized.
void WindowImplWin32::sendSizeState(std::int32_t state) { sendEvent(EventCode::WindowSizeState, &state, false); }

}  // namespace VM::UIA::DETAIL
