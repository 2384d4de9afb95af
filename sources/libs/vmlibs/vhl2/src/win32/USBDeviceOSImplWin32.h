#pragma once
// The Windows back end of USBDevice: the file handle and the driver requests.

#include "common/USBDeviceOSImpl.h"
#include "vm/vhl2/USBDevice.h"
#include "win32/ThreadOverlappedRegistryWin32.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace VM::VHL2 {

class USBDeviceOSImplWin32 final : public USBDevice::OSImpl {
public:
    explicit USBDeviceOSImplWin32(USBDevice& owner);
    ~USBDeviceOSImplWin32() override;
    USBDeviceOSImplWin32(const USBDeviceOSImplWin32&) = delete;
    USBDeviceOSImplWin32& operator=(const USBDeviceOSImplWin32&) = delete;

    bool open(const std::wstring& path) override;
    void close() override;
    bool readIdentity(USBDeviceInfo& info) override;
    bool driverVersion(int32_t& version) override;
    uint32_t request(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t* bytesReturned) override;

    // A Windows error code, 0 for success; see overlappedIoctl. Uses the calling thread's
    // own record, so requests from several threads may run at once. Once a request has
    // been abandoned, every request fails with ERROR_DEVICE_NOT_CONNECTED until reopened.
    uint32_t ioctl(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                   uint32_t* bytesReturned, uint32_t timeoutMs, const HANDLE* abortHandle);

    HANDLE handle() const { return m_device; }
    const ThreadOverlappedRegistry& registry() const { return m_overlappedRegistry; }

private:
    tRequestSlot& threadSlot();

    USBDevice& m_owner;
    HANDLE m_device = nullptr;
    // A request the driver kept after its cancel: the unit counts as gone until reopened.
    std::atomic<bool> m_lost{false};
    int32_t m_cachedDriverVersion = 0;
    ThreadOverlappedRegistry m_overlappedRegistry{2};
};

// The Win32 back end of a device, for code that needs its handle or its own requests.
inline USBDeviceOSImplWin32& win32Impl(const USBDevice& device) {
    return static_cast<USBDeviceOSImplWin32&>(device.osImpl());
}

// CreateFileW for reading and writing, shared, overlapped: how every device path is opened.
HANDLE openDevicePath(const std::wstring& path);

}  // namespace VM::VHL2
