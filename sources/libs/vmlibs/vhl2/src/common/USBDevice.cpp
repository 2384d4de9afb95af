/*
 * Owns an OS-specific implementation, created in the constructor and deleted in the destructor,
 * and routes opening, closing and every driver request through it. open succeeds only when the
 * path opens and the identity read fills m_deviceInfo; onOpened then runs. controlTransfer packs
 * the setup with makeControlHeader and issues a single ControlTransfer request.
 */
#include "vm/vhl2/USBDevice.h"

#include "common/USBDeviceOSImpl.h"
#include "vm/vhl2/DriverRequests.h"

#include <cstring>
#include <memory>
#include <new>

namespace VM::VHL2 {

USBDevice::USBDevice() : m_impl(createOSImpl()) {}

USBDevice::~USBDevice() { delete m_impl; }

bool USBDevice::open(const USBDeviceOSHandle& handle) {
    m_opened = m_impl->open(handle.path);
    if (!m_opened)
        return false;
    m_devicePath = handle.path;
    if (m_impl->readIdentity(m_deviceInfo)) {
        onOpened();
        return true;
    }
    // A failed identity read closes the handle again, so open returns false with nothing left
    // open.
    m_impl->close();
    m_opened = false;
    return false;
}

void USBDevice::close() {
    m_devicePath.clear();
    m_opened = false;
    m_impl->close();
}

bool USBDevice::onOpened() { return true; }

uint32_t USBDevice::controlTransfer(USBControlRequest& request) {
    request.transferred = 0;
    const auto header =
        makeControlHeader({request.bmRequestType, request.bRequest, request.wValue, request.wIndex, request.wLength});
    const uint32_t code = uint32_t(UsbDriverIoctl::ControlTransfer);

    if (!request.data || request.wLength == 0)
        return driverRequest(code, header.data(), uint32_t(header.size()), nullptr, 0);

    // For device-to-host requests, the header is the input and the caller's wLength-byte buffer is
    // the output, with the byte count written to request.transferred.
    if (request.bmRequestType & 0x80)
        return driverRequest(code, header.data(), uint32_t(header.size()), request.data, request.wLength,
                             &request.transferred);

    // Host to device: the header and the data go in one request.
    const std::size_t size = header.size() + request.wLength;
    std::unique_ptr<uint8_t[]> input(new (std::nothrow) uint8_t[size]);
    if (!input)
        return 14;  // ERROR_OUTOFMEMORY
    std::memcpy(input.get(), header.data(), header.size());
    std::memcpy(input.get() + header.size(), request.data, request.wLength);
    return driverRequest(code, input.get(), uint32_t(size), nullptr, 0);
}

uint32_t USBDevice::driverRequest(uint32_t code, const void* input, uint32_t inputSize, void* output,
                                  uint32_t outputSize, uint32_t* bytesReturned) {
    return m_impl->request(code, input, inputSize, output, outputSize, bytesReturned);
}

}  // namespace VM::VHL2
