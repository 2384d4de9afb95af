#pragma once
// The firmware image that the updater carries in its read-only data.

#include <cstdint>

namespace VM {

constexpr uint32_t firmwareImageSize = 0x60000;  // 393216 bytes

// The whole image, firmwareImageSize bytes, handed to the download as it is.
const uint8_t* firmwareImageData();

}  // namespace VM
