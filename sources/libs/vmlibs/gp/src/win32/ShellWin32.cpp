/*
 * Opens a URL or path with the shell's open verb, through ShellExecuteW or through a function
 * injected by setShellExecute; the UTF-8 argument is converted to UTF-16 first.
 */
#include "vm/gp/Shell.h"

#include "vm/gp/Text.h"
#include "win32/ShellWin32.h"

#include <shellapi.h>

#include <atomic>
#include <cstdint>

namespace VM::GP {

namespace {

// Atomic, so a test can inject or restore the function while another thread calls openURL.
std::atomic<DETAIL::tShellExecute> shellExecute{nullptr};

}  // namespace

namespace DETAIL {

void setShellExecute(tShellExecute function) { shellExecute.store(function); }

}  // namespace DETAIL

bool openURL(const char* urlOrPath) {
    if (!urlOrPath)
        return false;
    const DETAIL::tShellExecute injected = shellExecute.load();
    const DETAIL::tShellExecute execute = injected ? injected : &ShellExecuteW;
    // The wide call, so that non-ASCII paths and URLs survive.
    const std::wstring target = utf8ToUtf16(urlOrPath);
    const HINSTANCE result = execute(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW reports success with a value above 32; 32 or less is an error code and maps to
    // false.
    return reinterpret_cast<std::intptr_t>(result) > 32;
}

}  // namespace VM::GP
