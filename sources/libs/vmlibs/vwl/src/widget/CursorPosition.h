#pragma once
// The system pointer, moved in screen coordinates.

#include "vm/gp/Geometry.h"

namespace VM::VWL::DETAIL {

void setCursorPosition(const GP::Point& screen);

}  // namespace VM::VWL::DETAIL
