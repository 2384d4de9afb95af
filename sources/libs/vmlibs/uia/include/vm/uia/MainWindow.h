#pragma once
// Base of the top-level windows.

#include "vm/uia/Window.h"

namespace VM::UIA {

class MainWindow : public Window {};

}  // namespace VM::UIA
