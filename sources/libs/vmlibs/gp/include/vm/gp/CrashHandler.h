#pragma once
// Minidumps and one error box when the process crashes, once armed.

#include <string>

struct _EXCEPTION_POINTERS;

namespace VM::GP::CrashHandler {

enum eMode : int {
    kSmallDump = 1,
    kFullDump = 2,
};

enum eDumpKind : int {
    kDumpSmall = 1,
    kDumpFull = 2,
};

// mode is a mask of eMode; the box shows text under caption.
void arm(int mode, const std::wstring& fullDumpPath, const std::wstring& smallDumpPath, const std::wstring& text,
         const std::wstring& caption);

// Structured-exception filter: on the first exception after arming writes the
// dumps and shows the box; always lets the search go on.
long filter(_EXCEPTION_POINTERS* pointers);

// Pointers may be null (a dump of the process as it is).
bool writeDump(const std::wstring& path, int kind, _EXCEPTION_POINTERS* pointers);

}  // namespace VM::GP::CrashHandler
