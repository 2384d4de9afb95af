#pragma once
// The locked bytes of a resource in a module's resource section.

#include "vm/gp/Module.h"

#include <cstdint>

namespace VM::GP::DETAIL {

struct ModuleResourceWin32 {
    const void* data = nullptr;
    std::uint32_t size = 0;
};

// False when the resource cannot be found, loaded or locked.
bool findModuleResourceWin32(HINSTANCE module, const char* name, const char* type, ModuleResourceWin32& out);
bool findModuleResourceWin32(HINSTANCE module, std::int32_t id, const char* type, ModuleResourceWin32& out);

}  // namespace VM::GP::DETAIL
