/*
 * Drives a DFU unit through driver requests. Opening reads the unit's DFU descriptor into
 * protocol, attribute, detach-timeout and transfer-size fields, which later calls check to pick
 * the mode. Detach, abort and reset are plain requests. Abort and reset first wait out the time
 * the unit last announced, via awaitAnnouncedTime. Reconnecting closes the device, scans for the
 * family's DFU product id and reopens whichever arrival carries the same serial number.
 */
#include "vm/vhl2/DFUDevice.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceIdentity.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2/USBDeviceFactory.h"

#include <array>

namespace VM::VHL2 {

bool DFUDevice::onOpened() {
    readDfuInfo();
    // A failed descriptor read does not fail the open; the fields keep their earlier values.
    return true;
}

bool DFUDevice::readDfuInfo() {
    // Layout: byte 0 protocol, 1 attributes, 2–3 detach timeout and 4–5 transfer size (both
    // little-endian), then byte 6.
    std::array<uint8_t, dfuInfoSize> info{};
    uint32_t returned = 0;
    if (driverRequest(uint32_t(DfuDriverIoctl::GetInfo), nullptr, 0, info.data(), uint32_t(info.size()), &returned) !=
        0)
        return false;
    // Up to byte 5 every field must have come from the driver; byte 6 is optional.
    if (returned < dfuInfoSize - 1)
        return false;
    interfaceProtocol = info[0];
    bmAttributes = info[1];
    wDetachTimeOut = readLittle16(&info[2]);
    wTransferSize = readLittle16(&info[4]);
    // Without byte 6 the extra byte repeats the protocol byte.
    extraInfoByte = returned >= dfuInfoSize ? info[6] : info[0];
    return true;
}

// A unit without DFU stays open even though this returns false.
bool DFUDevice::openIfDfu(const USBDeviceOSHandle& handle) { return open(handle) && interfaceProtocol != eNoDfu; }

bool DFUDevice::plainRequest(uint32_t code) { return driverRequest(code, nullptr, 0, nullptr, 0) == 0; }

bool DFUDevice::detach() { return plainRequest(uint32_t(DfuDriverIoctl::Detach)); }

// After a failed download too: a unit that announced more work may still be writing.
bool DFUDevice::abort() {
    // Stamping the phase start restarts the grace period stopRequested waits out before consulting
    // the stop callback.
    m_phaseStartMs = clock().nowMs();
    return awaitAnnouncedTime() && plainRequest(uint32_t(DfuDriverIoctl::Abort));
}

// A short answer is a failure: the record must hold nothing but the device's answer.
bool DFUDevice::getStatus(DFUStatus& status) {
    DFUStatus answer;
    uint32_t returned = 0;
    if (driverRequest(uint32_t(DfuDriverIoctl::GetStatus), nullptr, 0, &answer, uint32_t(sizeof answer), &returned) !=
            0 ||
        returned < sizeof answer)
        return false;
    status = answer;
    return true;
}

bool DFUDevice::getState(uint8_t& state) {
    uint8_t answer = 0;
    uint32_t returned = 0;
    const uint32_t code = uint32_t(DfuDriverIoctl::GetState);
    if (driverRequest(code, nullptr, 0, &answer, 1, &returned) != 0 || returned < 1)
        return false;
    state = answer;
    return true;
}

bool DFUDevice::leaveDfuMode() {
    if (isOpen() && interfaceProtocol == eRuntimeMode)
        return true;
    // A reset within the announced time could cut the unit's write short.
    m_phaseStartMs = clock().nowMs();
    return awaitAnnouncedTime() && plainRequest(uint32_t(DfuDriverIoctl::Reset));
}

bool DFUDevice::reconnectInDfuMode() {
    if (isOpen() && interfaceProtocol == eDfuMode)
        return true;

    const uint16_t vendorId = info().vendorId;
    const uint16_t family = productFamily(info().productId);
    const std::string serial = info().serialNumber;
    // Without a vendor or family there is no filter to search by.
    if (vendorId == 0 || family == 0)
        return false;
    const USBDeviceFilter* found = familyVendorDriverFilter(family, vendorId);
    if (!found)
        return false;

    if (isOpen()) {
        close();
        // Gives the unit time to drop off the bus before the scan looks for it.
        clock().sleepMs(reconnectWaitMs);
    }

    USBDeviceFilter dfuFilter = *found;
    // Setting bit 1 selects the DFU product id, e.g. family 0x1230 gives 0x1232.
    dfuFilter.productId = uint16_t(family | 2);
    USBDeviceFactory finder;
    finder.setCallbacks(
        [this, serial](const USBDeviceOSHandle& handle, const USBDeviceFilter& filter) {
            openIfSerialMatches(handle, filter, this, serial);
        },
        nullptr);
    finder.scan(dfuFilter, false);
    finder.stop();
    // True only if the scan's callback opened a matching unit.
    return isOpen();
}

void openIfSerialMatches(const USBDeviceOSHandle& handle, const USBDeviceFilter& filter, DFUDevice* device,
                         const std::string& serial) {
    if (!device || device->isOpen())
        return;
    // With no known serial, the first arrival is taken.
    if (serial.empty()) {
        device->open(handle);
        return;
    }
    USBDeviceInfo unit;
    if (readIdentityByKind(handle.path, filter, unit, true) && unit.serialNumber == serial)
        device->open(handle);
}

}  // namespace VM::VHL2
