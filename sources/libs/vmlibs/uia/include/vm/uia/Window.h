#pragma once
// The windows that are not top-level frames derive from here.

#include "vm/uia/WindowBase.h"

namespace VM::UIA {

class Window : public WindowBase {};

}  // namespace VM::UIA
