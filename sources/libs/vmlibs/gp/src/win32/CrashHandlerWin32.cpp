/*
 * Writes crash dumps and shows a message box the first time filter sees a crash after arm. arm
 * stores the dump paths, mode and box text, then sets the state to armed. filter swaps armed for
 * fired, so at most one crash writes dumps even when several threads fault together, and a later
 * arm makes it ready again. filter always lets the search for handlers go on.
 */
#include "vm/gp/CrashHandler.h"

#include "win32/CrashHandlerWin32.h"

#include <windows.h>
#include <dbghelp.h>

#include <atomic>

namespace VM::GP {

namespace {

enum eState : long { kUnarmed = 0, kArmed = 1, kFired = 2 };

std::atomic<long> state{kUnarmed};
int mode = 0;
std::wstring fullDumpPath, smallDumpPath, boxText, boxCaption;
DETAIL::tCrashBox crashBox;

// Any callback type above four is answered FALSE, and so is a null input.
BOOL CALLBACK includeModulesAndThreads(PVOID, const PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT) {
    // ModuleCallback, ThreadCallback, ThreadExCallback, IncludeThreadCallback, IncludeModuleCallback.
    return input && input->CallbackType <= 4 ? TRUE : FALSE;
}

using tMiniDumpWriteDump = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                         PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

// Loaded when needed: only a crash ever writes a dump.
tMiniDumpWriteDump miniDumpWriteDump() {
    // Resolved once; it is null when dbghelp.dll or its export is missing, which makes writeDump
    // fail.
    static const tMiniDumpWriteDump function = [] {
        const HMODULE dbghelp = LoadLibraryW(L"dbghelp.dll");
        return dbghelp ? reinterpret_cast<tMiniDumpWriteDump>(
                             reinterpret_cast<void (*)()>(GetProcAddress(dbghelp, "MiniDumpWriteDump")))
                       : nullptr;
    }();
    return function;
}

}  // namespace

namespace DETAIL {

void setCrashBox(tCrashBox box) { crashBox = std::move(box); }

}  // namespace DETAIL

namespace CrashHandler {

void arm(int newMode, const std::wstring& fullPath, const std::wstring& smallPath, const std::wstring& text,
         const std::wstring& caption) {
    mode = newMode;
    fullDumpPath = fullPath;
    smallDumpPath = smallPath;
    boxText = text;
    boxCaption = caption;
    // Set last, so a filter that sees armed reads the values just stored.
    state.store(kArmed);
}

long filter(_EXCEPTION_POINTERS* pointers) {
    // Invalid-handle exceptions pass through without firing, which leaves the handler armed.
    if (pointers && pointers->ExceptionRecord &&
        pointers->ExceptionRecord->ExceptionCode == static_cast<DWORD>(STATUS_INVALID_HANDLE))
        return EXCEPTION_CONTINUE_SEARCH;
    long expected = kArmed;
    if (!state.compare_exchange_strong(expected, kFired))
        return EXCEPTION_CONTINUE_SEARCH;

    // This stays true when no full dump is asked for, so the small dump then depends only on its
    // own bit. With both bits set and a failed full dump, no small dump is written.
    bool fullWritten = true;
    if (mode & kFullDump)
        fullWritten = writeDump(fullDumpPath, kDumpFull, pointers);
    if ((mode & kSmallDump) && fullWritten)
        writeDump(smallDumpPath, kDumpSmall, pointers);

    if (crashBox)
        crashBox(boxText.c_str(), boxCaption.c_str());
    else
        MessageBoxW(nullptr, boxText.c_str(), boxCaption.c_str(), MB_ICONERROR | MB_SYSTEMMODAL);
    return EXCEPTION_CONTINUE_SEARCH;
}

bool writeDump(const std::wstring& path, int kind, _EXCEPTION_POINTERS* pointers) {
    MINIDUMP_TYPE type;
    // An unknown kind returns false before any file is created.
    if (kind == kDumpSmall)
        type = static_cast<MINIDUMP_TYPE>(MiniDumpScanMemory | MiniDumpWithIndirectlyReferencedMemory);
    else if (kind == kDumpFull)
        type = static_cast<MINIDUMP_TYPE>(MiniDumpWithDataSegs | MiniDumpWithFullMemory | MiniDumpWithHandleData |
                                          MiniDumpWithUnloadedModules | MiniDumpWithProcessThreadData);
    else
        return false;
    const tMiniDumpWriteDump write = miniDumpWriteDump();
    if (!write)
        return false;

    // CREATE_ALWAYS replaces an existing dump. Nothing else may share the file while it is
    // written, and writes go straight through to the disk.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;

    MINIDUMP_EXCEPTION_INFORMATION exception = {};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = pointers;
    exception.ClientPointers = FALSE;
    MINIDUMP_CALLBACK_INFORMATION callback = {};
    callback.CallbackRoutine = includeModulesAndThreads;

    // Without exception pointers, the dump has no exception record.
    const BOOL written = write(GetCurrentProcess(), GetCurrentProcessId(), file, type, pointers ? &exception : nullptr,
                               nullptr, &callback);
    CloseHandle(file);
    return written == TRUE;
}

}  // namespace CrashHandler

}  // namespace VM::GP
