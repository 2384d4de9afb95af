#include "win32/AssertionWin32.h"

#include <windows.h>

#include <cstdio>

namespace VM::GP::DETAIL {

void exitProcessWin32(unsigned int exitCode) {
    _fcloseall();
    ExitProcess(exitCode);
}

void stopProcessAtOnceWin32(unsigned int exitCode) {
    TerminateProcess(GetCurrentProcess(), exitCode);
    // TerminateProcess on the own process does not return; this only satisfies [[noreturn]].
    ExitProcess(exitCode);
}

}  // namespace VM::GP::DETAIL
