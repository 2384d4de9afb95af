#pragma once
// A FreeType library for a skin's faces: only the TrueType driver, the sfnt
// tables it reads and the smooth renderer, and every allocation counted to the
// skin's meter. FreeType does not survive a failed allocation in every path,
// so nothing is refused inside one of its calls: each call is let start only
// when the meter has room for what it may take (roomForCall), and what it then
// takes is counted, even past the total, so that the next call is refused.

#include "vm/uia/FontEngine.h"
#include "vm/uia/InputMeter.h"

#include <cstdint>
#include <memory>

namespace VM::UIA::DETAIL {

// Null when it cannot be made, or the meter has no room for it.
FreeTypeLibrary meteredFreeTypeLibrary(std::shared_ptr<InputMeter> meter);

// Whether a call that may take this many bytes may start; always without a meter.
bool roomForCall(InputMeter* meter, std::uint64_t bytes);

}  // namespace VM::UIA::DETAIL
