#pragma once
// The five kinds of native window, each its own registered class.

#include <cstdint>

namespace VM::UIA::WindowKind {

constexpr std::int32_t Normal = 0;
constexpr std::int32_t Frameless = 1;  // no non-client area
constexpr std::int32_t Child = 2;
constexpr std::int32_t VstChild = 3;  // a child with its own DC
constexpr std::int32_t Overlay = 4;   // never activated by a click
constexpr std::int32_t Count = 5;

}  // namespace VM::UIA::WindowKind
