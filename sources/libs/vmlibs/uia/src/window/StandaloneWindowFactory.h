#pragma once
// The platform makes a top-level window's implementation, then its native window.

namespace VM::UIA {
class StandaloneWindow;
struct WindowParams;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

class WindowImpl;

WindowImpl* newStandaloneWindowImpl(StandaloneWindow& owner);
// False when no native window came of it: the implementation then goes as after
// its window's destruction, at the end of the caller's message scope.
bool createStandaloneNativeWindow(WindowImpl& impl, const WindowParams& params);

}  // namespace VM::UIA::DETAIL
