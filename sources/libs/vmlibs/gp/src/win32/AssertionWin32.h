#pragma once
// How a failed assertion ends the process.

namespace VM::GP::DETAIL {

// Closes every stdio stream, then ExitProcess.
[[noreturn]] void exitProcessWin32(unsigned int exitCode);

// Ends the process without running anything more (no stream flushing, no exit handlers).
[[noreturn]] void stopProcessAtOnceWin32(unsigned int exitCode);

}  // namespace VM::GP::DETAIL
