#pragma once
// This thread's messages dispatched while a test waits.

#include <functional>

namespace VM::UIA::Testing {

// Dispatches messages for the given time.
void pumpMessages(int milliseconds);
// Dispatches messages until the condition holds or the time is up.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 3000);

}  // namespace VM::UIA::Testing
