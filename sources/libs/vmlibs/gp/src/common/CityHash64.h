#pragma once
// CityHash64, version 1.1 of the published algorithm (64-bit, no seed).

#include <cstddef>
#include <cstdint>

namespace VM::GP::DETAIL {

std::uint64_t cityHash64(const char* bytes, std::size_t length);

}  // namespace VM::GP::DETAIL
