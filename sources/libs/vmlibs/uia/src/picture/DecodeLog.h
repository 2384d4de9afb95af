#pragma once
// What the decoders write when they refuse a picture that is really of their
// format: the reason goes to the picture log channel.

#include <cstdint>
#include <string>

namespace VM::UIA::DETAIL {

// Always written (a '+' channel).
extern const char* const kPictureLogChannel;

void logDecodeProblem(const char* format, const char* reason);
// The same from a decoder's callback: an exception is swallowed, with the line.
void logDecodeProblemNoexcept(const char* format, const std::string& reason) noexcept;

}  // namespace VM::UIA::DETAIL
