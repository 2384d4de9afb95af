#pragma once
// The Windows back end of USBDevice: the file handle and the driver requests.

#include "vm/vhl2/USBDevice.h"
#include "win32/ThreadOverlappedRegistryWin32.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace VM::VHL2 {

class USBDevice::OSImpl {
public:
    explicit OSImpl(USBDevice& owner);
    virtual ~OSImpl();
    OSImpl(const OSImpl&) = delete;
    OSImpl& operator=(const OSImpl&) = delete;

    virtual bool open(const std::wstring& path);
    virtual void close();
    // Descriptors, else (unless the owner forbids it) the ids in the owner's path.
    virtual bool readIdentity(USBDeviceInfo& info);
    virtual bool driverVersion(int32_t& version);

    // A Windows error code, 0 for success; see overlappedIoctl. Uses the calling thread's
    // own record, so requests from several threads may run at once. Once a request has
    // been abandoned, every request fails with ERROR_DEVICE_NOT_CONNECTED until reopened.
    uint32_t ioctl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                   uint32_t outputSize, uint32_t* bytesReturned, uint32_t timeoutMs,
                   const HANDLE* abortHandle);

    HANDLE handle() const { return device; }
    const ThreadOverlappedRegistry& registry() const { return overlappedRegistry; }

private:
    tRequestSlot& threadSlot();

    USBDevice& owner;
    HANDLE device = nullptr;
    // A request the driver kept after its cancel: the unit counts as gone until reopened.
    std::atomic<bool> lost{false};
    int32_t cachedDriverVersion = 0;
    ThreadOverlappedRegistry overlappedRegistry{2};
};

// CreateFileW for reading and writing, shared, overlapped: how every device path is opened.
HANDLE openDevicePath(const std::wstring& path);

}  // namespace VM::VHL2
