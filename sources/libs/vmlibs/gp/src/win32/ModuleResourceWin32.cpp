/*
 * Finds a resource in a module, loads it and locks it, and hands back its bytes and size; the
 * integer overload turns an id into a resource name and calls the string overload.
 */
#include "win32/ModuleResourceWin32.h"

#include <windows.h>

namespace VM::GP::DETAIL {

// out is written only after all three steps succeed, so on false it keeps its old contents.
bool findModuleResourceWin32(HINSTANCE module, const char* name, const char* type, ModuleResourceWin32& out) {
    HRSRC info = FindResourceA(module, name, type);
    if (!info)
        return false;
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded)
        return false;
    DWORD size = SizeofResource(module, info);
    const void* data = LockResource(loaded);
    if (!data)
        return false;
    out.data = data;
    out.size = size;
    return true;
}

bool findModuleResourceWin32(HINSTANCE module, std::int32_t id, const char* type, ModuleResourceWin32& out) {
    // MAKEINTRESOURCEA carries only 16 bits, so the id is masked first: 0x10065 becomes 0x65.
    return findModuleResourceWin32(module, MAKEINTRESOURCEA(id & 0xFFFF), type, out);
}

}  // namespace VM::GP::DETAIL
