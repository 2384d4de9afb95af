#pragma once
// Firmware revisions as the controller reports them (bcdDevice) and as the user reads them.

#include <cstdint>
#include <string>

namespace VM {

// The revision of the carried image, 0.2.0.
constexpr uint16_t carriedRevisionWord = 0x0020;

// "major.minor.patch" of a revision word: the high byte, then one nibble each, in decimal.
std::string revisionText(uint16_t bcdDevice);

// Whether a unit that reports this revision is older than the carried image.
bool isUpdateAvailable(uint16_t bcdDevice);

}  // namespace VM
