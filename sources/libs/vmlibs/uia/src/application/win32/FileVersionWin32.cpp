#include "vm/uia/AppModule.h"

#include "vm/gp/Module.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace VM::UIA {

bool fileVersionString(AppModule*, std::string& out) {
    HINSTANCE module = nullptr;
    GP::moduleHandle(module);
    wchar_t path[MAX_PATH + 1] = {};
    DWORD unused = 0;
    DWORD size = 0;
    if (GetModuleFileNameW(module, path, MAX_PATH) != 0)
        size = GetFileVersionInfoSizeW(path, &unused);
    if (size != 0) {
        std::vector<char> block(static_cast<std::size_t>(size) + 1);
        char* value = nullptr;
        UINT length = 0;
        if (GetFileVersionInfoW(path, 0, size, block.data()) &&
            VerQueryValueA(block.data(), "\\StringFileInfo\\000004b0\\FileVersion", reinterpret_cast<void**>(&value),
                           &length) &&
            value && length != 0) {
            // The length counts the NUL; a block that does not end there is read only to its end.
            out.append(value, strnlen(value, length - 1));
            return true;
        }
    }
    out += "?.??.???";
    return false;
}

}  // namespace VM::UIA
