#pragma once
// A FreeType library whose every allocation is charged to a meter. A skin's
// faces live in one, so what FreeType holds for them counts against the
// skin's memory, and an allocation past the total fails as FreeType's own
// out-of-memory error, which it turns into a failed call.

#include "vm/uia/FontEngine.h"
#include "vm/uia/InputMeter.h"

#include <memory>

namespace VM::UIA::DETAIL {

// The library with FreeType's default modules; null when even that is refused.
FreeTypeLibrary meteredFreeTypeLibrary(std::shared_ptr<InputMeter> meter);

}  // namespace VM::UIA::DETAIL
