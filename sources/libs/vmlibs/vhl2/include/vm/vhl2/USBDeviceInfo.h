#pragma once
// What identifies a device, and the interface path under which it was found.

#include <cstdint>
#include <string>

namespace VM::VHL2 {

struct USBDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t bcdDevice = 0;
    std::string manufacturer;  // UTF-8
    std::string product;
    std::string serialNumber;
};

// Lower-cased device-interface path (the finder lower-cases; comparisons rely on it).
struct USBDeviceOSHandle {
    std::wstring path;
};

}  // namespace VM::VHL2
