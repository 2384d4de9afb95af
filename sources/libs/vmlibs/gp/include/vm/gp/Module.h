#pragma once
// The module (executable or DLL) that holds this library.

#include <string>

// Same declaration as <windows.h> makes under STRICT, so callers need not include it.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;

namespace VM::GP {

// Found once from the address of a library function and cached for the process.
void moduleHandle(HINSTANCE& out);

// Full path of that module, read anew on each call.
std::wstring moduleFileName();

}  // namespace VM::GP
