#pragma once
// An open connection to one device found through a driver interface.

#include "vm/vhl2/USBDeviceInfo.h"

#include <cstdint>
#include <string>

namespace VM::VHL2 {

struct USBControlRequest {
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
    uint8_t* data = nullptr;   // the caller's wLength bytes
    uint32_t transferred = 0;  // set by the call
};

class USBDevice {
public:
    class OSImpl;

    USBDevice();
    virtual ~USBDevice();
    USBDevice(const USBDevice&) = delete;
    USBDevice& operator=(const USBDevice&) = delete;

    // Opens the path and reads the identity; false leaves the device closed.
    bool open(const USBDeviceOSHandle& handle);
    void close();

    // A Windows error code, 0 for success.
    virtual uint32_t controlTransfer(USBControlRequest& request);

    bool isOpen() const { return m_opened; }
    const std::wstring& path() const { return m_devicePath; }
    // The identity read at the last successful open; close keeps it.
    const USBDeviceInfo& info() const { return m_deviceInfo; }

    // When set, an identity the descriptors cannot give is not taken from the path.
    bool noPathFallback() const { return m_pathFallbackOff; }
    void setNoPathFallback(bool off) { m_pathFallbackOff = off; }

    // The Windows back end; tests reach the driver through it.
    OSImpl& osImpl() const { return *m_impl; }

protected:
    // Called after a successful open and identity read; the result is not used.
    virtual bool onOpened();

    // One driver request on the open handle, from the calling thread's own OVERLAPPED,
    // with the default 500 ms wait. A Windows error code, 0 for success.
    uint32_t driverRequest(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                           uint32_t* bytesReturned = nullptr);

private:
    OSImpl* createOSImpl();

    OSImpl* m_impl;
    bool m_opened = false;
    bool m_pathFallbackOff = false;
    std::wstring m_devicePath;
    USBDeviceInfo m_deviceInfo;
};

}  // namespace VM::VHL2
