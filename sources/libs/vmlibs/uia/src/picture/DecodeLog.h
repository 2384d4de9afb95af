#pragma once
// What the decoders write when they refuse a picture that is really of their
// format: the reason goes to the picture log channel.

#include <cstdint>

namespace VM::UIA::DETAIL {

// Always written (a '+' channel).
extern const char* const kPictureLogChannel;

void logDecodeProblem(const char* format, const char* reason);

// True when a picture of this declared size may be decoded; otherwise the
// refusal is logged with the size.
bool acceptDeclaredSize(const char* format, std::uint64_t width, std::uint64_t height);

}  // namespace VM::UIA::DETAIL
