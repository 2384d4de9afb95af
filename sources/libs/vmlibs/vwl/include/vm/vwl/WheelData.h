#pragma once
// The record of a wheel step handed to a widget.

#include "vm/gp/Geometry.h"

#include <cstdint>

namespace VM::VWL {

struct WheelData {
    GP::Point position;  // relative to the widget under the pointer
    std::uint32_t modifiers = 0;
    std::int32_t steps = 0;  // whole steps, positive away from the user's wheel direction
    std::int32_t axis = 1;   // 1 vertical, 0 horizontal
};

}  // namespace VM::VWL
