#include "vm/gp/Module.h"

#include <windows.h>

#include <atomic>
#include <vector>

namespace VM::GP {

void moduleHandle(HINSTANCE& out) {
    // Racing first calls find the same handle, so a plain atomic cache is enough.
    static std::atomic<HINSTANCE> cached{nullptr};
    HINSTANCE handle = cached.load();
    if (!handle) {
        HMODULE found = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&moduleHandle), &found);
        handle = found;
        cached.store(handle);
    }
    out = handle;
}

std::wstring moduleFileName() {
    HINSTANCE module = nullptr;
    moduleHandle(module);
    // MAX_PATH first; a longer path fills the buffer exactly, so grow and retry.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::wstring();
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        if (buffer.size() >= 32768)
            return std::wstring();
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace VM::GP
