#pragma once

#include <windows.h>

namespace VM::GP::DETAIL {

using tShellExecute = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// Stands in for ShellExecuteW in tests; null restores it.
void setShellExecute(tShellExecute function);

}  // namespace VM::GP::DETAIL
