#include "vm/vhl2/DeviceIdentity.h"

namespace VM::VHL2 {

namespace {

// Up to four hexadecimal digits after a marker such as "#vid_"; 0 when the marker is
// missing or too close to the end. Paths are lower case.
uint16_t hexFieldAfter(const std::wstring& path, const wchar_t* marker) {
    const std::size_t position = path.find(marker);
    if (position == std::wstring::npos || position + 8 >= path.size())
        return 0;
    uint16_t value = 0;
    for (std::size_t i = position + 5; i <= position + 8; ++i) {
        const wchar_t c = path[i];
        if (c == 0)
            break;
        value = uint16_t(value * 16 + (c < L':' ? c - L'0' : c - L'a' + 10));
    }
    return value;
}

}  // namespace

bool parseDevicePath(const std::wstring& path, USBDeviceInfo& info) {
    info.vendorId = hexFieldAfter(path, L"#vid_");
    info.productId = hexFieldAfter(path, L"&pid_");
    info.bcdDevice = hexFieldAfter(path, L"&rev_");
    info.manufacturer.clear();
    info.product.clear();
    info.serialNumber.clear();
    return true;
}

}  // namespace VM::VHL2
