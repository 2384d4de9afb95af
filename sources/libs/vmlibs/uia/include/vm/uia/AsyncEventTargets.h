#pragma once
// Asynchronous event targets: a message-only window whose WM_COMMAND messages
// (wParam the event code, lParam the target id) become events of registered targets.

#include <cstdint>

namespace VM::UIA {

// Makes a new, empty registry and, unless noWindow, the window; always true.
bool initAsyncEventTargets(bool noWindow);
void shutdownAsyncEventTargets();
// sendEvent of the registered target with no payload; false when there is none.
bool dispatchAsyncEvent(std::uint32_t code, std::uint32_t targetId);

}  // namespace VM::UIA
