#pragma once
// COM on the thread that starts the runtime library.

namespace VM::GP {

// Also probes whether the process runs elevated. False when COM was already
// started here or CoInitialize fails.
bool initCOM();
void exitCOM();

bool isProcessElevated();

}  // namespace VM::GP
