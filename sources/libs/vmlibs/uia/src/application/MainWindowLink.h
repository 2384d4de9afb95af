#pragma once
// What the application's quit protocol needs from its main window. The window
// layer defines these beside StandaloneWindow.

#include <cstdint>

namespace VM::UIA {
class StandaloneWindow;
class WindowBase;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

// Null for null.
WindowBase* windowBaseOf(StandaloneWindow* window);
// Posts WM_COMMAND with the id (lParam 0) to the window's native window.
void postCommandToWindow(StandaloneWindow& window, std::int32_t commandId);
// WindowBase::destroy.
void destroyWindow(StandaloneWindow& window);

}  // namespace VM::UIA::DETAIL
