#pragma once
// The codes a pane sends a widget for mouse buttons, beside the window
// layer's event numbers: a base per gesture plus the button's value
// (UIA::MouseButton: 1 left, 2 right, 4 middle).

#include "vm/uia/EventCode.h"

#include <cstdint>

namespace VM::VWL::PaneEventCode {

constexpr std::int32_t PressBase = 100001;
constexpr std::int32_t ReleaseBase = 100007;
constexpr std::int32_t ClickBase = 100013;
constexpr std::int32_t DoubleClickBase = 100019;
constexpr std::int32_t DragBase = 100025;

constexpr std::int32_t LeftPress = PressBase + UIA::MouseButton::Left;
constexpr std::int32_t LeftRelease = ReleaseBase + UIA::MouseButton::Left;
constexpr std::int32_t LeftClick = ClickBase + UIA::MouseButton::Left;
constexpr std::int32_t RightClick = ClickBase + UIA::MouseButton::Right;
constexpr std::int32_t LeftDoubleClickPress = DoubleClickBase + UIA::MouseButton::Left;
constexpr std::int32_t LeftDrag = DragBase + UIA::MouseButton::Left;

}  // namespace VM::VWL::PaneEventCode
