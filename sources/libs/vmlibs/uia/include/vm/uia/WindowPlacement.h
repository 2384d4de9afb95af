#pragma once
// Where a window sits and in which state, as saved and restored between runs.

#include "vm/gp/Geometry.h"

#include <cstdint>

namespace VM::UIA {

struct WindowPlacement {
    static constexpr std::int32_t Hidden = 0;
    static constexpr std::int32_t Normal = 1;
    static constexpr std::int32_t Minimized = 2;
    static constexpr std::int32_t Maximized = 3;
    // Coordinates below this mean "not given" to setPlacement.
    static constexpr std::int32_t NotGiven = -10000;

    std::int32_t state = Hidden;
    // Top-left of the restored rectangle.
    GP::Point position{NotGiven, NotGiven};
    // Client size of the restored rectangle.
    GP::Size clientSize;
    GP::Point minimizedPosition{NotGiven, NotGiven};
    // 3 MDI child, 10 non-activating tool popup, 5 tool popup, 4 topmost, else 0.
    std::int32_t layer = 0;
    // For a non-zero layer: how many windows right before it in the z-order share it.
    std::int32_t depth = 0;
};

}  // namespace VM::UIA
