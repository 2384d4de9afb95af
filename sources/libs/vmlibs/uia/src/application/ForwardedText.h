#pragma once
// Reading the texts a second instance forwards by WM_COPYDATA. Any process can
// send to the marker window, so a payload is read only within its stated size,
// must hold its terminator, and is capped before anything parses it.

#include <cstddef>
#include <optional>
#include <string>

namespace VM::UIA::DETAIL {

// Longest Windows path in UTF-16 units, without the terminator.
constexpr std::size_t MaxForwardedPathUnits = 32767;
// Web addresses are a few thousand bytes at most in practice.
constexpr std::size_t MaxForwardedTextBytes = 8192;

// A 10003 payload: UTF-16 units up to the first NUL within size bytes. Nothing
// for a null or empty payload, an odd size, no NUL, an empty or too long path.
std::optional<std::wstring> readForwardedPath(const void* data, std::size_t size);
// A 10006 payload: UTF-8 bytes up to the first NUL within size bytes; the same refusals.
std::optional<std::string> readForwardedText(const void* data, std::size_t size);

}  // namespace VM::UIA::DETAIL
