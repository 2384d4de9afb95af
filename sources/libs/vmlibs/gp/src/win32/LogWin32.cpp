/*
 * Writes one prepared log line as given, adding no newline.
 */
#include "win32/LogWin32.h"

#include <windows.h>

namespace VM::GP::DETAIL {

void writeLogLineWin32(void* console, const std::wstring& line) {
    if (console) {
        DWORD written = 0;
        // The length is counted in wide characters, so no terminator is needed.
        WriteConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    } else {
        OutputDebugStringW(line.c_str());
    }
}

}  // namespace VM::GP::DETAIL
