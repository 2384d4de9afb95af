// The message switch of a window and the frame messages.
#include "window/win32/WindowImplWin32.h"

#include "window/WindowScale.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/Monitors.h"

#include <cmath>

namespace VM::UIA::DETAIL {

LRESULT WindowImplWin32::windowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // May be null, so every use of it below checks it first.
    Application* application = currentApplication();
    switch (message) {
    case WM_CREATE:
        sendEvent(EventCode::WindowCreated, nullptr, false);
        break;
    case WM_DESTROY:
        sendEvent(EventCode::WindowDestroyed, nullptr, false);
        break;
    case WM_SIZE: {
        // SIZE_MAXIMIZED maps to 1 and SIZE_MINIMIZED to 2; every other WM_SIZE kind maps to 0.
        // Only when the owner handles the event is default processing skipped.
        std::int32_t state = wParam == SIZE_MAXIMIZED ? 1 : wParam == SIZE_MINIMIZED ? 2 : 0;
        if (sendEvent(EventCode::WindowSizeState, &state, false))
            return 0;
        break;
    }
    case WM_ACTIVATE:
        sendEvent(LOWORD(wParam) == WA_INACTIVE ? EventCode::WindowDeactivated : EventCode::WindowActivated, nullptr,
                  false);
        break;
    case WM_CHILDACTIVATE:
        sendEvent(EventCode::WindowActivated, nullptr, false);
        break;
    case WM_GETMINMAXINFO:
        return onGetMinMaxInfo(wParam, lParam);
    case WM_WINDOWPOSCHANGED: {
        // Default processing runs first. WindowRaised is then sent only when the z-order changed
        // and the window went to the top.
        const LRESULT result = defaultProc(message, wParam, lParam);
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (position && !(position->flags & SWP_NOZORDER) && position->hwndInsertAfter == HWND_TOP)
            sendEvent(EventCode::WindowRaised, nullptr, false);
        return result;
    }
    case WM_DPICHANGED:
        if (application && application->isDpiAware()) {
            // The suggested rectangle is in the new DPI. The window is moved there before the
            // scale event, so the owner sees the new size. Non-aware applications leave the
            // message to default processing.
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(m_hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, positionFlags(SWP_NOZORDER | SWP_NOACTIVATE));
            // Floating point, as scaleFactor computes it: 120 DPI is a factor of 2, not 1.
            float factor = scaleFactorOf(dpiScaleOf(HIWORD(wParam)));
            sendEvent(EventCode::WindowScaleChanged, &factor, false);
        }
        break;
    case WM_CLOSE: {
        // The owner vetoes by clearing allow. Only an allowed close reaches default processing,
        // which destroys the window.
        bool allow = true;
        sendEvent(EventCode::WindowClose, &allow, false);
        return allow ? defaultProc(message, wParam, lParam) : 0;
    }
    case WM_ACTIVATEAPP:
        if (application)
            application->sendEvent(wParam ? EventCode::AppActivated : EventCode::AppDeactivated, nullptr, 0);
        break;
    case WM_DISPLAYCHANGE:
        // The monitor list is rebuilt before the application hears of the change.
        refreshMonitors();
        if (application)
            application->sendEvent(EventCode::AppDisplayChanged, nullptr, 0);
        return 1;
    case WM_GETDLGCODE:
        // Claims every key, so keyboard input stays with this window even when it is hosted in a
        // dialog.
        return DLGC_WANTALLKEYS;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        // Messages for owner-drawn and list items are forwarded to the child whose id is wParam,
        // and then still reach default processing.
        if (HWND item = GetDlgItem(m_hwnd, static_cast<int>(wParam)))
            SendMessageW(item, message, wParam, lParam);
        break;
    case WM_POWERBROADCAST:
        // Suspend and resume are consumed here; other power events go to default processing.
        if (wParam == PBT_APMSUSPEND || wParam == PBT_APMRESUMESUSPEND) {
            if (application)
                wParam == PBT_APMSUSPEND ? application->onSystemSuspend() : application->onSystemResume();
            return 0;
        }
        break;
    case WM_PAINT:
        return onPaint(wParam, lParam);
    case WM_ERASEBKGND:
        return onEraseBackground(wParam, lParam);
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_INITMENUPOPUP:
        return onMenuMessage(message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_INPUTLANGCHANGE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case WM_IME_CHAR:
    case WM_IME_KEYDOWN:
    case WM_IME_KEYUP:
        return onKeyboardMessage(message, wParam, lParam);
    case WM_CANCELMODE:
    case WM_SETCURSOR:
    case WM_INPUT:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_CAPTURECHANGED:
    case WM_MOUSELEAVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONUP:
    case WM_PARENTNOTIFY:
        return onMouseMessage(message, wParam, lParam);
    default:
        break;
    }
    return defaultProc(message, wParam, lParam);
}

LRESULT WindowImplWin32::onGetMinMaxInfo(WPARAM wParam, LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const float s = dpiScale();
    if (m_fixedClientSize.width >= 1 && m_fixedClientSize.height >= 1) {
        const POINT fixed{std::lroundf(m_fixedClientSize.width * s), std::lroundf(m_fixedClientSize.height * s)};
        info->ptMaxSize = info->ptMinTrackSize = info->ptMaxTrackSize = fixed;
        return defaultProc(WM_GETMINMAXINFO, wParam, lParam);
    }
    WindowSizeLimits limits;
    // The owner gives limits as client sizes before scaling. frameOf scales them and adds the
    // frame for the current style, menu and extended style. For example, a 400x300 client at a
    // scale of 1.5 becomes 600x450 plus the borders.
    if (sendEvent(EventCode::WindowSizeLimits, &limits, false)) {
        const DWORD style = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_STYLE));
        const DWORD ex = static_cast<DWORD>(GetWindowLongW(m_hwnd, GWL_EXSTYLE));
        const BOOL menu = GetMenu(m_hwnd) != nullptr;
        auto frameOf = [&](const GP::Size& client) {
            RECT r{0, 0, std::lroundf(client.width * s), std::lroundf(client.height * s)};
            AdjustWindowRectEx(&r, style, menu, ex);
            return POINT{r.right - r.left, r.bottom - r.top};
        };
        if (limits.flags & WindowSizeLimits::MaximumGiven) {
            const POINT maximum = frameOf(limits.maximum);
            // Limits only tighten the defaults: the maximum can only shrink and the minimum can
            // only grow.
            info->ptMaxTrackSize.x = std::min(info->ptMaxTrackSize.x, maximum.x);
            info->ptMaxTrackSize.y = std::min(info->ptMaxTrackSize.y, maximum.y);
        }
        if (limits.flags & WindowSizeLimits::MinimumGiven) {
            const POINT minimum = frameOf(limits.minimum);
            info->ptMinTrackSize.x = std::max(info->ptMinTrackSize.x, minimum.x);
            info->ptMinTrackSize.y = std::max(info->ptMinTrackSize.y, minimum.y);
        }
    }
    return defaultProc(WM_GETMINMAXINFO, wParam, lParam);
}

}  // namespace VM::UIA::DETAIL
