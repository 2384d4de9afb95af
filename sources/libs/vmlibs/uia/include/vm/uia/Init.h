#pragma once
// Start-up and shutdown of the application and window layer, after the
// runtime services and before the widget toolkit.

namespace VM::UIA {

// Key tables, the window classes, the standard cursors and the asynchronous
// event-target window. Each step is done once: a second call answers true.
// When a step fails everything done is undone and the answer is false.
bool init();
void exit();
bool isInitialised();

}  // namespace VM::UIA
