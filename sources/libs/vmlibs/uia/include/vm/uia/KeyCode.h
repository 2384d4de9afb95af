#pragma once
// Key codes of the keyboard events. An event's key value is a code or'ed with
// the current modifier mask (Shift, Control, Alt, Caps Lock, Windows key in
// the high byte); printable keys are the upper-case UTF-16 character they give.

#include <cstdint>

namespace VM::UIA::KeyCode {

constexpr std::int32_t Escape = 1;
constexpr std::int32_t Backspace = 2;
constexpr std::int32_t Tab = 3;
constexpr std::int32_t Enter = 5;
constexpr std::int32_t Insert = 8;
constexpr std::int32_t Delete = 9;
constexpr std::int32_t Home = 10;
constexpr std::int32_t End = 11;
constexpr std::int32_t PageUp = 12;
constexpr std::int32_t PageDown = 13;
constexpr std::int32_t Up = 14;
constexpr std::int32_t Down = 15;
constexpr std::int32_t Left = 16;
constexpr std::int32_t Right = 17;
constexpr std::int32_t NumLock = 18;

// F1 to F12 are FunctionKey + 1 to FunctionKey + 12.
constexpr std::int32_t FunctionKey = 0x10000;
constexpr std::int32_t F1 = FunctionKey + 1;
constexpr std::int32_t F12 = FunctionKey + 12;

// Or'ed into the main-keyboard code of a numpad key.
constexpr std::int32_t NumpadFlag = 0x800000;

// Table entries and position keys of keys without a code.
constexpr std::int32_t None = -1;

}  // namespace VM::UIA::KeyCode
