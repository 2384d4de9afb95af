#pragma once
// The five registered window classes and the window procedure they share.

#include <windows.h>

#include <cstdint>
#include <string>

namespace VM::UIA::DETAIL {

class WindowImplWin32;

bool registerWindowClasses();
void unregisterWindowClasses();
// The class name of a kind (WindowKind.h).
const std::wstring& windowClassName(std::int32_t kind);

// The implementation whose native window is being created: the window
// procedure binds it to the first message of the new window.
WindowImplWin32*& windowBeingCreated();

}  // namespace VM::UIA::DETAIL
