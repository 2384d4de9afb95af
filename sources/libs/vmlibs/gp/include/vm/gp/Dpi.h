#pragma once
// DPI functions of newer Windows, looked up at run time; null where missing.
// Cast the address to the function's own type before calling it.

namespace VM::GP {

using tFunctionAddress = void (*)();

tFunctionAddress lookupGetDpiForMonitor();              // Shcore.dll
tFunctionAddress lookupGetDpiForWindow();               // User32.dll
tFunctionAddress lookupGetThreadDpiAwarenessContext();  // User32.dll
tFunctionAddress lookupSetThreadDpiAwarenessContext();  // User32.dll

}  // namespace VM::GP
