/*
 * Reports display geometry from Win32: each monitor's full and work rectangles, one fallback
 * monitor built from the desktop and the taskbar, and the foreground window's rectangle. All of
 * them come back as GP::Rect, with right and bottom kept as edges.
 */
#include "application/MonitorsBackend.h"

#include <windows.h>
#include <shellapi.h>

namespace VM::UIA::DETAIL {

namespace {

GP::Rect fromRECT(const RECT& r) { return GP::Rect{r.left, r.top, r.right, r.bottom}; }

// The enumeration callback takes the result vector as its context. A monitor whose info cannot be
// read is skipped, and returning TRUE keeps the enumeration going.
BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(monitor, &info))
        reinterpret_cast<std::vector<MonitorInfo>*>(context)->push_back(
            MonitorInfo{fromRECT(info.rcMonitor), fromRECT(info.rcWork), true});
    return TRUE;
}

}  // namespace

std::vector<MonitorInfo> enumerateMonitors() {
    std::vector<MonitorInfo> list;
    HDC screen = GetDC(nullptr);
    // With the screen DC, only monitors that meet its visible region are reported. If GetDC
    // failed, the null DC lists every monitor.
    EnumDisplayMonitors(screen, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    if (screen)
        ReleaseDC(nullptr, screen);
    return list;
}

MonitorInfo desktopFallbackMonitor() {
    RECT area;
    if (!GetWindowRect(GetDesktopWindow(), &area))
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};

    RECT t;
    const HWND tray = FindWindowW(L"Shell_TrayWnd", L"");
    APPBARDATA bar = {};
    bar.cbSize = sizeof(bar);
    if (tray && GetWindowRect(tray, &t)) {
        // A taskbar rectangle counts only when it reaches past both opposite screen edges. Its
        // inner edge then becomes the work area's edge on that side.
        if (t.top < 0 && t.bottom > area.bottom) {
            // A taskbar as high as the screen.
            if (t.left < area.left)
                area.left = t.right;
            else if (t.right > area.right)
                area.right = t.left;
        } else if (t.left < 0 && t.right > area.right) {
            // A taskbar as wide as the screen.
            if (t.top < area.top)
                area.top = t.bottom;
            else if (t.bottom > area.bottom)
                area.bottom = t.top;
        }
    } else if (SHAppBarMessage(ABM_GETTASKBARPOS, &bar)) {
        const RECT& r = bar.rc;
        // The shell's bar position is read here. Equal top and left put the bar at the left when
        // it is taller than wide (0,0,48,1080 gives a left edge of 48), or at the top when it is
        // wider than tall.
        if (r.top == r.left) {
            if (r.bottom > r.right)
                area.left = r.right;
            else if (r.bottom < r.right)
                area.top = r.bottom;
            else
                area.right = r.left;
        } else if (r.top > r.left) {
            area.bottom = r.top;
        } else {
            area.right = r.left;
        }
    } else if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        area = RECT{0, 0, GetSystemMetrics(SM_CXMAXIMIZED) - 8, GetSystemMetrics(SM_CYMAXIMIZED) - 8};
    }
    return MonitorInfo{GP::Rect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, fromRECT(area),
                       true};
}

bool foregroundWindowRect(GP::Rect& out) {
    const HWND window = GetForegroundWindow();
    RECT r;
    if (!window || !GetWindowRect(window, &r))
        return false;
    out = fromRECT(r);
    return true;
}

}  // namespace VM::UIA::DETAIL
