#pragma once
// Start-up and exit of the runtime library: started once per process before
// every other library, stopped after all of them.

#include <cstdint>

namespace VM::GP {

// Stores the application code and, when given, the display name; makes the
// device-notification window and the volume list, starts OLE and COM on the
// calling thread. A second call without exit is an assertion failure.
bool init(std::uint32_t applicationCode, const char* displayName);

// Undoes whatever init did; harmless without it.
void exit();

// True outside the span between start-up and exit.
void setStopped(bool stopped);
bool isStopped();

}  // namespace VM::GP
