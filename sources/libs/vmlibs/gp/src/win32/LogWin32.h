#pragma once
// Where log lines go when no output is set: a console or the debugger.

#include <string>

namespace VM::GP::DETAIL {

// WriteConsoleW to the console handle when there is one, otherwise OutputDebugStringW.
// Failures are ignored.
void writeLogLineWin32(void* console, const std::wstring& line);

}  // namespace VM::GP::DETAIL
