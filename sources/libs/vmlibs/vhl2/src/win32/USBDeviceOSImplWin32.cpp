/*
 * Implements the Windows back end of USBDevice. It opens a device path as a shared, overlapped
 * read/write handle, reads the identity from the driver, and falls back to parsing the path unless
 * the owner forbids that. It caches the driver version after the first good answer. Every driver
 * request goes through ioctl, which hands overlappedIoctl the calling thread's slot from the
 * registry. An abandoned slot sets m_lost, which fails every later ioctl until open succeeds again
 * and clears it.
 */
#include "win32/USBDeviceOSImplWin32.h"

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceIdentity.h"
#include "vm/vhl2/DriverRequests.h"
#include "win32/DeviceIdentityWin32.h"
#include "win32/IoctlWin32.h"

#include <array>

namespace VM::VHL2 {

HANDLE openDevicePath(const std::wstring& path) {
    return deviceDriverApi().createFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

USBDevice::OSImpl* USBDevice::createOSImpl() { return new USBDeviceOSImplWin32(*this); }

USBDeviceOSImplWin32::USBDeviceOSImplWin32(USBDevice& owner) : m_owner(owner) {}

USBDeviceOSImplWin32::~USBDeviceOSImplWin32() { close(); }

bool USBDeviceOSImplWin32::open(const std::wstring& path) {
    const HANDLE opened = openDevicePath(path);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    m_device = opened;
    m_lost = false;
    return true;
}

void USBDeviceOSImplWin32::close() {
    if (m_device) {
        deviceDriverApi().closeHandle(m_device);
        m_device = nullptr;
    }
}

tRequestSlot& USBDeviceOSImplWin32::threadSlot() {
    // Each thread gets its own record from the registry, so requests from different threads never
    // share a slot. The registry is built with two slots per thread, and this uses index 1.
    return m_overlappedRegistry.forCurrentThread(GetCurrentThreadId()).slots[1];
}

bool USBDeviceOSImplWin32::readIdentity(USBDeviceInfo& info) {
    // The driver is asked only when a handle is open and not lost. If that read fails, control
    // falls through to the path fallback rather than returning false.
    if (m_device && !m_lost && readDescriptors(m_device, threadSlot(), info, true))
        return true;
    if (m_owner.noPathFallback())
        return false;
    // Only the ids come from the path; parseDevicePath clears the strings, which may
    // still hold another unit's serial number.
    return parseDevicePath(m_owner.path(), info);
}

bool USBDeviceOSImplWin32::driverVersion(int32_t& version) {
    // A cached value of 0 means the version has not been read yet. A failed query leaves it at 0,
    // so the next call asks the driver again.
    if (m_cachedDriverVersion == 0) {
        std::array<uint8_t, driverInfoSize> answer{};
        uint32_t returned = 0;
        // An answer shorter than driverInfoSize is refused, even if the ioctl itself succeeds, so
        // a version is only ever taken from a full answer.
        if (ioctl(uint32_t(UsbDriverIoctl::GetDriverInfo), nullptr, 0, answer.data(), uint32_t(answer.size()),
                  &returned, 0, nullptr) != 0 ||
            returned < driverInfoSize)
            return false;
        m_cachedDriverVersion = driverVersionFromInfo(answer.data());
    }
    version = m_cachedDriverVersion;
    return true;
}

uint32_t USBDeviceOSImplWin32::ioctl(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                     uint32_t outputSize, uint32_t* bytesReturned, uint32_t timeoutMs,
                                     const HANDLE* abortHandle) {
    if (m_lost)
        return ERROR_DEVICE_NOT_CONNECTED;
    tRequestSlot& slot = threadSlot();
    const uint32_t result = overlappedIoctl(m_device, slot, code, input, inputSize, output, outputSize, bytesReturned,
                                            timeoutMs, abortHandle);
    // Once lost, lost until reopened: another thread's success does not bring it back.
    if (slot.abandoned)
        m_lost = true;
    return result;
}

uint32_t USBDeviceOSImplWin32::request(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                       uint32_t outputSize, uint32_t* bytesReturned) {
    // Passes a timeout of 0 and no abort handle; overlappedIoctl decides what those mean.
    return ioctl(code, input, inputSize, output, outputSize, bytesReturned, 0, nullptr);
}

}  // namespace VM::VHL2
