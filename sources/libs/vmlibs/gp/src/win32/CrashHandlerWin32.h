#pragma once

#include <functional>

namespace VM::GP::DETAIL {

// Stands in for the crash box in tests; empty restores MessageBoxW.
using tCrashBox = std::function<void(const wchar_t* text, const wchar_t* caption)>;
void setCrashBox(tCrashBox box);

}  // namespace VM::GP::DETAIL
