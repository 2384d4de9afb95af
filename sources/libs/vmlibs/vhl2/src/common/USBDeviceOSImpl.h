#pragma once
// What USBDevice needs from a platform back end: a handle on one device path, its
// identity, and driver requests on it. Win32: win32/USBDeviceOSImplWin32.h.

#include "vm/vhl2/USBDevice.h"

#include <cstdint>
#include <string>

namespace VM::VHL2 {

class USBDevice::OSImpl {
public:
    OSImpl() = default;
    virtual ~OSImpl() = default;
    OSImpl(const OSImpl&) = delete;
    OSImpl& operator=(const OSImpl&) = delete;

    virtual bool open(const std::wstring& path) = 0;
    virtual void close() = 0;
    // Descriptors, else (unless the owner forbids it) the ids in the owner's path.
    virtual bool readIdentity(USBDeviceInfo& info) = 0;
    virtual bool driverVersion(int32_t& version) = 0;

    // One driver request with the default wait. A Windows error code, 0 for success.
    virtual uint32_t request(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                             uint32_t* bytesReturned) = 0;
};

}  // namespace VM::VHL2
