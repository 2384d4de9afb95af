/*
 * Registers one Win32 window class per window kind and routes their messages to the
 * WindowImplWin32 bound to each HWND. The first message of a new window binds the implementation
 * left in windowBeingCreated and stores it in the window's user data; later messages find it
 * there. The frameless and overlay classes filter a few messages before the shared procedure runs.
 * Class names include the module instance, so each module registers its own set.
 */
#include "window/win32/WindowClassesWin32.h"

#include "application/CallbackBoundary.h"
#include "vm/gp/Module.h"
#include "vm/uia/WindowKind.h"
#include "window/win32/WindowImplWin32.h"

#include <cwchar>

namespace VM::UIA::DETAIL {

namespace {

bool s_registered[WindowKind::Count] = {};

LRESULT CALLBACK sharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* impl = reinterpret_cast<WindowImplWin32*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages arrive before CreateWindowExW returns, so the first one for a window without user
    // data claims the pending implementation and clears the slot.
    if (!impl && windowBeingCreated()) {
        impl = windowBeingCreated();
        windowBeingCreated() = nullptr;
        impl->attach(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl));
    }
    // A handle that no implementation owns, or one whose implementation now holds another handle,
    // gets default processing.
    if (!impl || impl->hwnd() != hwnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);

    LRESULT result = 0;
    impl->enterMessage();
    // When callGuarded reports a failure, the message returns 0.
    if (!callGuarded("window procedure", [&] { result = impl->windowMessage(message, wParam, lParam); }))
        result = 0;
    // The notification comes before leaveMessage, which may delete the implementation; after that
    // only the local result is used.
    if (message == WM_NCDESTROY)
        impl->nativeWindowGone();
    // May delete the implementation and its owner.
    impl->leaveMessage();
    return result;
}

LRESULT CALLBACK framelessWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Leaving the rectangle untouched makes the client area cover the whole window, so no frame is
    // drawn.
    if (message == WM_NCCALCSIZE)
        return wParam ? (WVR_VALIDRECTS | WVR_REDRAW) : 0;
    if (message == WM_NCPAINT)
        return 0;
    return sharedWindowProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK overlayWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Clicks do not activate an overlay window.
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return sharedWindowProc(hwnd, message, wParam, lParam);
}

struct ClassInfo {
    const wchar_t* format;
    WNDPROC procedure;
    UINT style;
};

// Indexed by window kind, so the order must match WindowKind.
const ClassInfo kClasses[WindowKind::Count] = {
    {L"VMNormalWindow%p", sharedWindowProc, CS_DBLCLKS},
    {L"VMFramelessWindow%p", framelessWindowProc, CS_DBLCLKS},
    {L"VMChildWindow%p", sharedWindowProc, CS_DBLCLKS},
    {L"VMVSTChildWindow%p", sharedWindowProc, CS_DBLCLKS | CS_OWNDC},
    {L"VMOverlayWindow%p", overlayWindowProc, CS_DBLCLKS},
};

HINSTANCE moduleInstance() {
    HINSTANCE instance = nullptr;
    GP::moduleHandle(instance);
    return instance;
}

}  // namespace

WindowImplWin32*& windowBeingCreated() {
    static WindowImplWin32* impl = nullptr;
    return impl;
}

const std::wstring& windowClassName(std::int32_t kind) {
    // Built once on first use and kept for the life of the process; kind must be below
    // WindowKind::Count.
    static const std::wstring* names = [] {
        auto* n = new std::wstring[WindowKind::Count];
        for (int k = 0; k < WindowKind::Count; ++k) {
            wchar_t text[256];
            std::swprintf(text, 256, kClasses[k].format, static_cast<void*>(moduleInstance()));
            n[k] = text;
        }
        return n;
    }();
    return names[kind];
}

bool registerWindowClasses() {
    // The small icon once for all classes: without one, each registration makes its own
    // copy of the big one.
    const HICON smallIcon = static_cast<HICON>(LoadImageW(
        nullptr, IDI_APPLICATION, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    for (int k = 0; k < WindowKind::Count; ++k) {
        if (s_registered[k])
            continue;
        WNDCLASSEXW c = {};
        c.cbSize = sizeof(c);
        c.style = kClasses[k].style;
        c.lpfnWndProc = kClasses[k].procedure;
        c.hInstance = moduleInstance();
        c.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.hIconSm = smallIcon;
        c.lpszClassName = windowClassName(k).c_str();
        // A single failure unregisters every class registered so far, so a later call starts again
        // from none.
        if (!RegisterClassExW(&c)) {
            unregisterWindowClasses();
            return false;
        }
        s_registered[k] = true;
    }
    return true;
}

void unregisterWindowClasses() {
    for (int k = 0; k < WindowKind::Count; ++k) {
        if (s_registered[k])
            UnregisterClassW(windowClassName(k).c_str(), moduleInstance());
        s_registered[k] = false;
    }
}

}  // namespace VM::UIA::DETAIL
