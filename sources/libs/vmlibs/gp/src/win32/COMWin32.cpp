/*
 * Initialises COM on the calling thread once and remembers that thread, so exitCOM undoes only a
 * successful initCOM. initCOM also records whether the process token is elevated. The OLE wrappers
 * are called from library start-up and exit.
 */
#include "vm/gp/COM.h"

#include "common/OleDetail.h"
#include "vm/gp/SystemInfo.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <ole2.h>

#include <atomic>

namespace VM::GP {

namespace {

// Zero means COM has not been initialised here.
std::atomic<DWORD> comThread{0};
std::atomic<bool> elevated{false};
DWORD globalInterfaceTableCookie = 0;  // nothing registers one yet

bool probeElevation() {
    // Systems before major version 6 have no token elevation, so every process on them counts as
    // elevated.
    if (systemInfo().osMajorVersion < 6)
        return true;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation = {};
    DWORD returned = 0;
    const BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &returned);
    CloseHandle(token);
    return ok && returned == sizeof(elevation) && elevation.TokenIsElevated != 0;
}

void revokeGlobalInterfaceTableCookie() {
    IGlobalInterfaceTable* table = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)))) {
        table->RevokeInterfaceFromGlobal(globalInterfaceTableCookie);
        table->Release();
    }
    globalInterfaceTableCookie = 0;
}

}  // namespace

bool initCOM() {
    // The probe runs on every call, even when COM is already set up and false is returned.
    elevated.store(probeElevation());
    if (comThread.load() != 0)
        return false;
    const HRESULT result = CoInitialize(nullptr);
    // S_FALSE means COM was already initialised on this thread; it still needs a matching
    // CoUninitialize, so both results count as success.
    if (result != S_OK && result != S_FALSE)
        return false;
    comThread.store(GetCurrentThreadId());
    return true;
}

void exitCOM() {
    if (comThread.load() == 0)
        return;
    if (globalInterfaceTableCookie != 0)
        revokeGlobalInterfaceTableCookie();
    CoUninitialize();
    comThread.store(0);
}

bool isProcessElevated() { return elevated.load(); }

namespace DETAIL {

void oleInitialize() { OleInitialize(nullptr); }

void oleUninitialize() { OleUninitialize(); }

}  // namespace DETAIL

}  // namespace VM::GP
