// Where a window sits: frame and client rectangles, the restored rectangle
// and the saved placement. Coordinates are DPI-independent units outside.
#include "window/win32/WindowImplWin32.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/Monitors.h"

#include <algorithm>
#include <cmath>

namespace VM::UIA::DETAIL {

namespace {

// GetWindowPlacement requires length to be set to the structure's size.
WINDOWPLACEMENT emptyPlacement() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    return wp;
}

GP::Rect toRect(const RECT& r) { return GP::Rect{r.left, r.top, r.right, r.bottom}; }
RECT toRECT(const GP::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Keeps the size and moves the top-left to p.
GP::Rect movedTo(const GP::Rect& r, const GP::Point& p) {
    return GP::Rect{p.x, p.y, p.x + r.width(), p.y + r.height()};
}

// The frame that AdjustWindowRectEx gives around a client rectangle for the window's style.
GP::Rect adjustedFrame(HWND hwnd, const GP::Rect& client) {
    RECT r = toRECT(client);
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                       static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
    return toRect(r);
}

// Returns the layer value that placement reports. The MDI-child test comes first, and a popup tool
// window needs both of those bits.
std::int32_t layerOf(HWND hwnd) {
    const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
    if (ex & WS_EX_MDICHILD)
        return 3;
    if ((style & WS_POPUP) && (ex & WS_EX_TOOLWINDOW))
        return (ex & WS_EX_NOACTIVATE) ? 10 : 5;
    return (ex & WS_EX_TOPMOST) ? 4 : 0;
}

}  // namespace

// Border thickness is the gap between the window rectangle and the client area in screen
// coordinates: a window left edge at 100 with its client origin at 108 has a left border of 8. The
// result is zero when there is no window or a query fails.
WindowImplWin32::Borders WindowImplWin32::borders() const {
    RECT window{}, client{};
    if (!m_hwnd || !GetWindowRect(m_hwnd, &window) || !GetClientRect(m_hwnd, &client))
        return Borders{};
    POINT origin{0, 0};
    ClientToScreen(m_hwnd, &origin);
    Borders b;
    b.left = origin.x - window.left;
    b.top = origin.y - window.top;
    b.right = window.right - (origin.x + client.right);
    b.bottom = window.bottom - (origin.y + client.bottom);
    return b;
}

GP::Rect WindowImplWin32::widened(const GP::Rect& r, const Borders& b) {
    return GP::Rect{r.left - b.left, r.top - b.top, r.right + b.right, r.bottom + b.bottom};
}

// The top-left comes from the placement and the size from the current window rectangle. A normal
// window uses its restored position, a maximized one its maximized position with negatives raised
// to 0, and a minimized one its icon position.
GP::Rect WindowImplWin32::frameRect(bool client) const {
    WINDOWPLACEMENT wp = emptyPlacement();
    RECT window{}, clientArea{};
    if (!m_hwnd || !GetWindowPlacement(m_hwnd, &wp) || !GetWindowRect(m_hwnd, &window) ||
        !GetClientRect(m_hwnd, &clientArea))
        return GP::Rect{};
    GP::Point topLeft{wp.rcNormalPosition.left, wp.rcNormalPosition.top};
    if (IsZoomed(m_hwnd))
        topLeft = GP::Point{std::max<LONG>(wp.ptMaxPosition.x, 0), std::max<LONG>(wp.ptMaxPosition.y, 0)};
    else if (IsIconic(m_hwnd))
        topLeft = GP::Point{wp.ptMinPosition.x, wp.ptMinPosition.y};
    if (!client)
        return GP::Rect{topLeft.x, topLeft.y, topLeft.x + (window.right - window.left),
                        topLeft.y + (window.bottom - window.top)};
    // The client rectangle is the frame's top-left moved in by the left and top borders, sized by
    // the current client area.
    const Borders b = borders();
    return GP::Rect{topLeft.x + b.left, topLeft.y + b.top, topLeft.x + b.left + clientArea.right,
                    topLeft.y + b.top + clientArea.bottom};
}

void WindowImplWin32::setFrameRect(const GP::Rect& rect, bool client) {
    // A client rectangle is grown by the current borders into the frame it needs.
    const GP::Rect frame = client ? widened(rect, borders()) : rect;
    // A window that is not normal only has its restored rectangle changed, and then a size event
    // is sent.
    if (!isNormal()) {
        setNormalRect(frame, false);
        sendSizeState(0);
        return;
    }
    WINDOWPLACEMENT wp = emptyPlacement();
    if (GetWindowPlacement(m_hwnd, &wp)) {
        wp.rcNormalPosition = toRECT(frame);
        // Never shows a hidden window, never activates.
        wp.showCmd = isVisible() ? SW_SHOWNA : SW_HIDE;
        wp.flags = 0;
        SetWindowPlacement(m_hwnd, &wp);
        return;
    }
    // Reached only when the placement cannot be read.
    SetWindowPos(m_hwnd, nullptr, frame.left, frame.top, frame.width(), frame.height(),
                 positionFlags(SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
}

void WindowImplWin32::setPosition(const GP::Point& position, bool client) {
    // A child window is placed in its parent at position times the content scale factor, so (10,
    // 20) at factor 2 goes to (20, 40); borders and the work area are not applied.
    if (GetWindowLongW(m_hwnd, GWL_STYLE) & WS_CHILD) {
        const float f = scaleFactor();
        SetWindowPos(m_hwnd, nullptr, std::lroundf(position.x * f), std::lroundf(position.y * f), 0, 0,
                     positionFlags(SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
        return;
    }
    GP::Point p = position;
    if (client) {
        const Borders b = borders();
        // A client position becomes the frame's top-left by subtracting the left and top borders.
        p = GP::Point{p.x - b.left, p.y - b.top};
    }
    if (!isNormal()) {
        // When the window is not normal, its restored rectangle moves to p and keeps its own size.
        setNormalRect(movedTo(normalRect(false), p), false);
        return;
    }
    const MonitorInfo monitor = nearestMonitor(p);
    if (monitor.valid) {
        // Only the right and bottom are limited: the top-left stays at least 4 pixels inside the
        // nearest work area's far edges, so x 5000 with a work right of 1920 becomes 1916.
        p.x = std::min(p.x, monitor.work.right - 4);
        p.y = std::min(p.y, monitor.work.bottom - 4);
    }
    WINDOWPLACEMENT wp = emptyPlacement();
    if (GetWindowPlacement(m_hwnd, &wp)) {
        wp.rcNormalPosition = toRECT(movedTo(toRect(wp.rcNormalPosition), p));
        // The show state read back is kept unless the window is hidden, so moving never shows it.
        if (!isVisible())
            wp.showCmd = SW_HIDE;
        wp.flags = 0;
        SetWindowPlacement(m_hwnd, &wp);
        return;
    }
    SetWindowPos(m_hwnd, nullptr, p.x, p.y, 0, 0,
                 positionFlags(SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
}

GP::Size WindowImplWin32::clientSize(bool client) const {
    const GP::Rect r = frameRect(client);
    const float s = dpiScale();
    // Pixels are turned into DPI-independent units: 1500 pixels at scale 1.5 give 1000.
    return GP::Size{std::lroundf(r.width() / s), std::lroundf(r.height() / s)};
}

void WindowImplWin32::setClientSize(const GP::Size& size, bool client) {
    const float s = dpiScale();
    // The reverse conversion: 1000 units at scale 1.5 give 1500 pixels, widened by the borders
    // when a client size is given.
    GP::Rect r{0, 0, std::lroundf(size.width * s), std::lroundf(size.height * s)};
    if (client)
        r = widened(r, borders());
    if (isNormal()) {
        // Changes the size only; position and z-order stay.
        SetWindowPos(m_hwnd, nullptr, 0, 0, r.width(), r.height(),
                     positionFlags(SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER));
        return;
    }
    const GP::Rect normal = normalRect(false);
    // When the window is not normal, the restored rectangle keeps its top-left and takes the new
    // size.
    setNormalRect(GP::Rect{normal.left, normal.top, normal.left + r.width(), normal.top + r.height()}, false);
    sendSizeState(0);
}

GP::Rect WindowImplWin32::normalRect(bool client) const {
    WINDOWPLACEMENT wp = emptyPlacement();
    if (!m_hwnd || !GetWindowPlacement(m_hwnd, &wp))
        return GP::Rect{};
    // The restored rectangle's own size: a maximized window's current size
    // would become its restored size when it is moved.
    const GP::Rect frame = toRect(wp.rcNormalPosition);
    if (!client)
        return frame;
    const Borders b = borders();
    // Returns the restored rectangle inset by the current borders.
    return GP::Rect{frame.left + b.left, frame.top + b.top, frame.right - b.right, frame.bottom - b.bottom};
}

void WindowImplWin32::setNormalRect(const GP::Rect& rect, bool client) {
    const GP::Rect frame = client ? widened(rect, borders()) : rect;
    WINDOWPLACEMENT wp = emptyPlacement();
    if (!m_hwnd || !GetWindowPlacement(m_hwnd, &wp))
        return;
    wp.rcNormalPosition = toRECT(frame);
    // Shows the window without activating it when visible, and keeps it hidden when hidden.
    wp.showCmd = isVisible() ? SW_SHOWNA : SW_HIDE;
    wp.flags = 0;
    SetWindowPlacement(m_hwnd, &wp);
}

WindowPlacement WindowImplWin32::placement() const {
    WindowPlacement p;
    WINDOWPLACEMENT wp = emptyPlacement();
    if (!m_hwnd || !GetWindowPlacement(m_hwnd, &wp))
        return p;
    // Hidden is tested first, so a hidden window that is minimized or maximized reports Hidden.
    if (!IsWindowVisible(m_hwnd))
        p.state = WindowPlacement::Hidden;
    else if (IsIconic(m_hwnd))
        p.state = WindowPlacement::Minimized;
    else if (IsZoomed(m_hwnd))
        p.state = WindowPlacement::Maximized;
    else
        p.state = WindowPlacement::Normal;
    const GP::Rect normal = toRect(wp.rcNormalPosition);
    p.position = GP::Point{normal.left, normal.top};
    // The frame around an empty client area gives the total border size. For example, a restored
    // 800 by 600 with 16 by 39 of frame gives a client size of 784 by 561.
    const GP::Rect frameOfNothing = adjustedFrame(m_hwnd, GP::Rect{});
    p.clientSize = GP::Size{normal.width() - frameOfNothing.width(), normal.height() - frameOfNothing.height()};
    // A negative coordinate means no icon position was set, so it is left out.
    if (wp.ptMinPosition.x >= 0 && wp.ptMinPosition.y >= 0)
        p.minimizedPosition = GP::Point{wp.ptMinPosition.x, wp.ptMinPosition.y};
    p.layer = layerOf(m_hwnd);
    // Depth counts the windows directly above this one in z-order that share its layer; it is not
    // counted for layer 0.
    if (p.layer != 0)
        for (HWND before = GetWindow(m_hwnd, GW_HWNDPREV); before && layerOf(before) == p.layer;
             before = GetWindow(before, GW_HWNDPREV))
            ++p.depth;
    return p;
}

void WindowImplWin32::setPlacement(const WindowPlacement& placement) {
    GP::Size size = placement.clientSize;
    const GP::Rect desktop = virtualDesktopBounds();
    // A size below zero or larger than the virtual desktop is dropped, and the current restored
    // size stays.
    if (size.width < 0 || size.height < 0 || size.width > desktop.width() || size.height > desktop.height())
        size = GP::Size{};
    WINDOWPLACEMENT wp = emptyPlacement();
    if (!m_hwnd || !GetWindowPlacement(m_hwnd, &wp))
        return;
    GP::Rect normal = toRect(wp.rcNormalPosition);
    const GP::Point position = placement.position;
    // Coordinates at or below NotGiven leave the position unchanged.
    if (position.x > WindowPlacement::NotGiven && position.y > WindowPlacement::NotGiven) {
        GP::Point p = position;
        // When neither the new top-left nor the point size.width to its right lies on a monitor,
        // the window goes to the nearest monitor's work-area corner.
        if (!monitorAt(p).valid && !monitorAt(GP::Point{p.x + size.width, p.y}).valid) {
            const MonitorInfo nearest = nearestMonitor(p);
            p = GP::Point{nearest.work.left, nearest.work.top};
        }
        normal = movedTo(normal, p);
    }
    // A size applies when either side is positive. It is a client size, so the frame is computed
    // from the style and menu, and a zero side gives just the frame thickness.
    if (size.width > 0 || size.height > 0) {
        const GP::Rect frame = adjustedFrame(m_hwnd, GP::Rect{100, 100, 100 + size.width, 100 + size.height});
        normal.right = normal.left + frame.width();
        normal.bottom = normal.top + frame.height();
    }
    wp.rcNormalPosition = toRECT(normal);
    wp.flags = 0;
    const GP::Point minimized = placement.minimizedPosition;
    if (minimized.x > WindowPlacement::NotGiven && minimized.y > WindowPlacement::NotGiven) {
        wp.ptMinPosition = POINT{minimized.x, minimized.y};
        // WPF_SETMINPOSITION tells Windows to use the given icon position.
        wp.flags |= WPF_SETMINPOSITION;
    }
    static const UINT kShow[] = {SW_HIDE, SW_RESTORE, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
    // The state is clamped into the table, so 7 shows the window maximized and -1 hides it.
    wp.showCmd = kShow[std::clamp(placement.state, 0, 3)];
    SetWindowPlacement(m_hwnd, &wp);
}

}  // namespace VM::UIA::DETAIL
