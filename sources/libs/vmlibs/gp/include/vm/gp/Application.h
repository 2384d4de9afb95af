#pragma once
// Who the running program is: its four-character code and its display name.

#include <cstdint>
#include <string>

namespace VM::GP {

// Four ASCII characters, the first in the most significant byte; "????" until set.
void setApplicationCode(std::uint32_t code);
std::uint32_t applicationCode();

// Copies at most 255 bytes; null leaves the name as it is. "Velmora" until set.
void setApplicationName(const char* name);
std::string applicationName();

}  // namespace VM::GP
