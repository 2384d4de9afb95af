/*
 * Creates and manages the native window of a top-level window. createStandaloneNativeWindow picks
 * a style from the options and calls createNativeWindow. That method turns WindowParams into
 * CreateWindowExW arguments and registers itself through windowBeingCreated so the window
 * procedure can bind the new HWND. It then adds system-menu items and a drop target.
 * enterFullscreen saves the style, menu and client rectangle and covers the monitor;
 * leaveFullscreen puts them back.
 */
#include "window/win32/StandaloneWindowImpl.h"

#include "window/StandaloneWindowFactory.h"
#include "vm/gp/Module.h"
#include "vm/gp/Text.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Monitors.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/uia/WindowKind.h"
#include "vm/uia/WindowParams.h"
#include "window/win32/WindowClassesWin32.h"

#include <algorithm>
#include <cmath>

namespace VM::UIA::DETAIL {

namespace {

constexpr DWORD kFixedStyle = 0x02CA0000;       // clip children, caption, system menu, minimize box
constexpr DWORD kResizableStyle = 0x02CF0000;   // the same with sizing frame and maximize box
constexpr DWORD kFullscreenStyle = 0x92000000;  // popup, visible, clip children

}  // namespace

StandaloneWindowImpl::StandaloneWindowImpl(WindowBase* owner, bool deletesOwner)
    : WindowImplWin32(owner, deletesOwner) {
    m_bringToTopOnRightClick = true;
}

bool StandaloneWindowImpl::createNativeWindow(const WindowParams& params, std::int32_t kind, DWORD style,
                                              DWORD exStyle) {
    // Only one creation can be pending at a time, because the window procedure binds whatever
    // windowBeingCreated holds.
    if (windowBeingCreated())
        return false;
    if (params.options & WindowParams::OptionLayered) {
        exStyle |= WS_EX_LAYERED;
        if (m_owner)
            m_owner->setLayeredFlags(true);
    }
    m_deferredErase = (params.options & WindowParams::OptionDeferredErase) != 0;
    m_deletesOwner = m_owner && m_owner->isAutoDelete();
    // A background of zero selects the system window colour; any other value keeps only its low 24
    // bits as the COLORREF.
    if (params.fields & WindowParams::FieldBackground)
        m_background = CreateSolidBrush(params.background ? (params.background & 0xFFFFFF) : GetSysColor(COLOR_WINDOW));

    HWND parent = nullptr;
    float scale = 1.0f;
    if (params.fields & WindowParams::FieldParent) {
        if (m_owner)
            m_owner->setParentWindow(params.parent);
        parent = hwndOf(params.parent);
        if (parent && !IsWindow(parent))
            return false;
        Application* application = currentApplication();
        const auto* parentImpl = params.parent ? dynamic_cast<const WindowImplWin32*>(params.parent->impl()) : nullptr;
        // Sizes follow the parent's DPI scale only for a DPI-aware application whose parent has a
        // Win32 implementation; otherwise the scale stays at 1.
        if (application && application->isDpiAware() && parentImpl)
            scale = parentImpl->dpiScale();
    }

    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    // An MDI child is measured as an overlapped window rather than with the style it is created
    // with.
    const DWORD measuredStyle = (exStyle & WS_EX_MDICHILD) ? WS_OVERLAPPEDWINDOW : style;
    if (params.fields & WindowParams::FieldSize) {
        // For example, width 400 at scale 1.5 gives 600 pixels; positions are not scaled.
        width = std::lroundf(params.rect.width() * scale);
        height = std::lroundf(params.rect.height() * scale);
        if (params.fields & WindowParams::FieldSizeIsClient) {
            // Only the width and height of the adjusted rectangle are used, so the 50 offset has
            // no effect; no menu is counted.
            RECT r{50, 50, 50 + width, 50 + height};
            AdjustWindowRectEx(&r, measuredStyle, FALSE, exStyle);
            width = r.right - r.left;
            height = r.bottom - r.top;
        }
    }
    if (params.fields & WindowParams::FieldPosition) {
        x = params.rect.left;
        y = params.rect.top;
        if (params.fields & WindowParams::FieldPositionIsClient) {
            RECT r{x, y, x + 50, y + 50};
            AdjustWindowRectEx(&r, measuredStyle, FALSE, exStyle);
            x = r.left;
            y = r.top;
        }
        // A top-level window keeps its top-left inside the work area, so x 2500 on a work area
        // from 0 to 1920 becomes 1920; the far edges themselves are allowed.
        if (!(style & WS_CHILD)) {
            RECT work{};
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
            x = std::clamp<int>(x, work.left, work.right);
            y = std::clamp<int>(y, work.top, work.bottom);
        }
    }
    std::wstring name;
    if (params.fields & WindowParams::FieldTitle) {
        // Up to the NUL, and never past the vector when a caller left it out.
        m_title.assign(params.title.begin(), std::find(params.title.begin(), params.title.end(), '\0'));
        m_titleStored = true;
        name = GP::utf8ToUtf16(m_title);
    }

    HINSTANCE instance = nullptr;
    GP::moduleHandle(instance);
    m_defaultProc = DefWindowProcW;
    windowBeingCreated() = this;
    HWND hwnd = CreateWindowExW(exStyle, windowClassName(kind).c_str(), name.c_str(), style, x, y, width, height,
                                parent, nullptr, instance, nullptr);
    // Success requires that the window procedure bound this implementation to the new handle
    // during creation; the pending slot is cleared here only if no message took it.
    if (!hwnd || hwnd != m_hwnd) {
        if (windowBeingCreated() == this)
            windowBeingCreated() = nullptr;
        return false;
    }
    const bool toolbarItem = (params.options & WindowParams::OptionToolbarMenuItem) != 0;
    const bool zoomItem = (params.options & WindowParams::OptionZoomMenuItem) != 0;
    if (toolbarItem || zoomItem) {
        HMENU system = GetSystemMenu(hwnd, FALSE);
        // Items go to the end of the system menu, after one separator shared by both.
        InsertMenuW(system, static_cast<UINT>(-1), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
        if (toolbarItem)
            InsertMenuW(system, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, CommandId::ShowToolbar,
                        L"Show &Toolbar");
        if (zoomItem)
            InsertMenuW(system, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, CommandId::ZoomWindow,
                        L"&Zoom Window");
    }
    if (params.options & WindowParams::OptionDropTarget)
        createDropTarget();
    return true;
}

LRESULT StandaloneWindowImpl::defaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Minimizing is left to the default handling. Any other size is first offered to the embedded
    // child, and handling stops when the child is resized.
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED && resizeChild(LOWORD(lParam), HIWORD(lParam)))
        return 0;
    return WindowImplWin32::defaultProc(message, wParam, lParam);
}

bool StandaloneWindowImpl::resizeChild(int width, int) {
    if (!m_embeddedChild || !m_embeddedChild->impl() || !m_embeddedChild->isVisible())
        return false;
    HWND child = hwndOf(m_embeddedChild);
    RECT client{};
    GetClientRect(child, &client);
    // The child takes the new width and keeps its own current client height.
    SetWindowPos(child, nullptr, 0, 0, width, client.bottom, positionFlags(SWP_NOZORDER | SWP_NOACTIVATE));
    sendSizeState(0);
    return true;
}

void StandaloneWindowImpl::enterFullscreen() {
    // Saved once: a second call would save the fullscreen style as the normal one.
    if (m_fullscreen || !m_hwnd)
        return;
    // The rectangle is saved as a client rectangle so leaveFullscreen can restore it through
    // setFrameRect with the restored frame's borders.
    m_savedClientRect = frameRect(true);
    m_savedStyle = GetWindowLongW(m_hwnd, GWL_STYLE);
    m_savedMenu = GetMenu(m_hwnd);
    const MonitorInfo monitor = fullscreenMonitor();
    SetWindowLongW(m_hwnd, GWL_STYLE, static_cast<LONG>(kFullscreenStyle));
    SetMenu(m_hwnd, nullptr);
    const GP::Rect& r = monitor.monitor;
    // The window covers the whole monitor rectangle, not just its work area.
    SetWindowPos(m_hwnd, nullptr, r.left, r.top, r.width(), r.height(), positionFlags(SWP_SHOWWINDOW));
    ShowWindow(m_hwnd, SW_RESTORE);
    BringWindowToTop(m_hwnd);
    m_fullscreen = true;
}

void StandaloneWindowImpl::leaveFullscreen() {
    // Nothing was saved: restoring would set the style to 0.
    if (!m_fullscreen || !m_hwnd)
        return;
    ShowWindow(m_hwnd, SW_SHOWMINIMIZED);
    SetWindowLongW(m_hwnd, GWL_STYLE, m_savedStyle);
    SetMenu(m_hwnd, m_savedMenu);
    // SWP_FRAMECHANGED makes the restored style's frame take effect before the saved client
    // rectangle is applied.
    SetWindowPos(
        m_hwnd, nullptr, 0, 0, 0, 0,
        positionFlags(SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW | SWP_NOCOPYBITS));
    ShowWindow(m_hwnd, SW_RESTORE);
    setFrameRect(m_savedClientRect, true);
    m_fullscreen = false;
}

WindowImpl* newStandaloneWindowImpl(StandaloneWindow& owner) {
    // The implementation deletes its owner when the owner is auto-delete; createNativeWindow reads
    // that again from the owner.
    return new StandaloneWindowImpl(&owner, owner.isAutoDelete());
}

bool createStandaloneNativeWindow(WindowImpl& impl, const WindowParams& params) {
    auto& standalone = static_cast<StandaloneWindowImpl&>(impl);
    const bool frameless = (params.options & WindowParams::OptionFrameless) != 0;
    // Frameless windows use a plain popup with the frameless class. Others use the normal class
    // with a fixed or resizable frame, and no extended style.
    const DWORD style = frameless                                          ? WS_POPUP
                        : (params.options & WindowParams::OptionFixedSize) ? kFixedStyle
                                                                           : kResizableStyle;
    if (standalone.createNativeWindow(params, frameless ? WindowKind::Frameless : WindowKind::Normal, style, 0))
        return true;
    // Never made, or destroyed already (then this was done once before, to no harm).
    standalone.nativeWindowGone();
    return false;
}

}  // namespace VM::UIA::DETAIL
