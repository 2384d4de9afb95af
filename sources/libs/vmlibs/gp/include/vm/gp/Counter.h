#pragma once
// The high-resolution counter.

#include <cstdint>

namespace VM::GP {

std::int64_t performanceCounter();
std::int64_t counterToMilliseconds(std::int64_t ticks);

}  // namespace VM::GP
