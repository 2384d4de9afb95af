/*
 * Connects the application layer to Win32 standalone windows: their base view, commands posted to
 * them as WM_COMMAND, and their destruction.
 */
#include "application/MainWindowLink.h"

#include "vm/uia/StandaloneWindow.h"
#include "window/win32/WindowImplWin32.h"

namespace VM::UIA::DETAIL {

WindowBase* windowBaseOf(StandaloneWindow* window) { return window; }

void postCommandToWindow(StandaloneWindow& window, std::int32_t commandId) {
    // A window without a native handle drops the command.
    if (HWND hwnd = WindowImplWin32::hwndOf(&window))
        PostMessageW(hwnd, WM_COMMAND, static_cast<WPARAM>(commandId), 0);
}

void destroyWindow(StandaloneWindow& window) { window.destroy(); }

}  // namespace VM::UIA::DETAIL
