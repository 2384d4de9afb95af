/*
 * Looks up four DPI functions that older systems may lack, once, on first use. Each lookup returns
 * the address, or null when its module or export is missing, so callers must test it before
 * calling.
 */
#include "vm/gp/Dpi.h"

#include <windows.h>

namespace VM::GP {

namespace {

struct tDpiFunctions {
    tFunctionAddress getDpiForMonitor = nullptr;
    tFunctionAddress getDpiForWindow = nullptr;
    tFunctionAddress getThreadDpiAwarenessContext = nullptr;
    tFunctionAddress setThreadDpiAwarenessContext = nullptr;
};

// A module that failed to load yields null without a GetProcAddress call.
tFunctionAddress resolve(HMODULE module, const char* name) {
    return module ? reinterpret_cast<tFunctionAddress>(GetProcAddress(module, name)) : nullptr;
}

// Loaded once; the modules stay loaded for the life of the process.
const tDpiFunctions& dpiFunctions() {
    // A function-local static, so the loading runs once even if threads race to the first lookup.
    static const tDpiFunctions functions = [] {
        tDpiFunctions f;
        // Neither module is freed, which keeps the resolved addresses valid.
        const HMODULE shcore = LoadLibraryW(L"Shcore.dll");
        const HMODULE user32 = LoadLibraryW(L"User32.dll");
        f.getDpiForMonitor = resolve(shcore, "GetDpiForMonitor");
        f.getDpiForWindow = resolve(user32, "GetDpiForWindow");
        f.getThreadDpiAwarenessContext = resolve(user32, "GetThreadDpiAwarenessContext");
        f.setThreadDpiAwarenessContext = resolve(user32, "SetThreadDpiAwarenessContext");
        return f;
    }();
    return functions;
}

}  // namespace

tFunctionAddress lookupGetDpiForMonitor() { return dpiFunctions().getDpiForMonitor; }

tFunctionAddress lookupGetDpiForWindow() { return dpiFunctions().getDpiForWindow; }

tFunctionAddress lookupGetThreadDpiAwarenessContext() { return dpiFunctions().getThreadDpiAwarenessContext; }

tFunctionAddress lookupSetThreadDpiAwarenessContext() { return dpiFunctions().setThreadDpiAwarenessContext; }

}  // namespace VM::GP
