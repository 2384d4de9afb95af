#pragma once
// The widget toolkit's application class: the window layer's application under the
// toolkit's name, so that programs built on widgets derive from one class.

#include "vm/uia/Application.h"

namespace VM::VWL {

class App : public UIA::Application {};

}  // namespace VM::VWL
