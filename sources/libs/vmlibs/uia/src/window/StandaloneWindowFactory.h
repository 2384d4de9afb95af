#pragma once
// The platform makes a top-level window's implementation, then its native window.

namespace VM::UIA {
class StandaloneWindow;
struct WindowParams;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

class WindowImpl;

WindowImpl* newStandaloneWindowImpl(StandaloneWindow& owner);
// A failed creation leaves the implementation without native window.
void createStandaloneNativeWindow(WindowImpl& impl, const WindowParams& params);

}  // namespace VM::UIA::DETAIL
