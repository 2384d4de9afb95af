/*
 * Simulates one USB controller answering driver requests. answer() records every request, applies
 * a blanket request-error fault, and then routes by the interface the handle was opened on and by
 * the device type in the control code. USB driver codes get descriptor, control-transfer and
 * driver-info answers; DFU driver codes go to the DFU function, but only on its own interface; HID
 * handles get none. Identity, mode and faults are guarded by m_lock, and the private answer
 * helpers run under the lock answer() already holds. In DFU mode the shown product ID differs, so
 * descriptors and HID attributes follow the current mode.
 */
#include "vm/vhl2sim/SimulatedController.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DriverRequests.h"

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>

namespace VM::VHL2::SIM {

namespace {

// USB standard and vendor control requests the unit knows.
constexpr uint8_t requestGetDescriptor = 6;
// The type field of bmRequestType (bits 5 and 6) is 2 for vendor requests.
constexpr uint8_t requestTypeVendor = 2;

std::wstring utf16(const std::string& text) { return boost::locale::conv::utf_to_utf<wchar_t>(text); }

// An error with no data.
SimulatedAnswer failure(DWORD error) { return {error, {}}; }

}  // namespace

SimulatedController::tIdentity SimulatedController::defaultIdentity() {
    // The default unit has the maker's vendor ID, the Q7 product ID and non-empty strings, so its
    // device descriptor lists string indices 1 to 3.
    return {makerVendorId, q7ProductId, 0x0012, "Velmora", "Orvex Marvolt Q7", "Q7A1000001"};
}

// The sink is connected before any download can arrive, and the identity's bcdDevice becomes the
// DFU function's plugged revision.
SimulatedController::SimulatedController(tIdentity identity) : m_unitIdentity(std::move(identity)) {
    connectImageSink();
    m_dfu.setRevisions(m_unitIdentity.bcdDevice, carriedImageRevision);
}

SimulatedController::tIdentity SimulatedController::identity() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unitIdentity;
}

uint16_t SimulatedController::shownProductId() const {
    // Callers hold m_lock. DFU mode sets bit 1 of the product ID: for example, 0x1000 shows as
    // 0x1002, while 0x1003 stays 0x1003.
    return m_unitMode == eModeDfu ? uint16_t(m_unitIdentity.productId | 2) : m_unitIdentity.productId;
}

SimulatedController::eMode SimulatedController::mode() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unitMode;
}

void SimulatedController::setMode(eMode mode) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_unitMode = mode;
    // Restarts the DFU state machine at its mode's idle state.
    m_dfu.setMode(mode == eModeDfu);
}

SimulatedController::tFaults SimulatedController::faults() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_unitFaults;
}

void SimulatedController::setFaults(const tFaults& faults) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_unitFaults = faults;
}

void SimulatedController::setDfuDescriptor(const tDfuDescriptor& descriptor) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_dfu.setDescriptor(descriptor);
}

std::vector<SimulatedController::tRequest> SimulatedController::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_received;
}

void SimulatedController::clearRequests() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.clear();
}

SimulatedAnswer SimulatedController::answer(eInterface face, DWORD code, const uint8_t* input, DWORD inputSize,
                                            DWORD outputSize) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A null input is recorded as empty. Recording happens before the fault check, so failed
    // requests also show up in requests().
    m_received.push_back({code, std::vector<uint8_t>(input, input + (input ? inputSize : 0)), outputSize});
    // A requestError fault fails every request on every interface.
    if (m_unitFaults.requestError != 0)
        return failure(m_unitFaults.requestError);

    SimulatedAnswer result;
    // A DFU driver code sent on the USB-device interface falls through to invalid function, just
    // as any code sent on a HID handle does.
    if (face == eInterfaceHid)
        result = failure(ERROR_INVALID_FUNCTION);
    else if (deviceTypeOf(code) == usbDriverDeviceType)
        result = usbDriverAnswer(code, input, inputSize);
    else if (deviceTypeOf(code) == dfuDriverDeviceType && face == eInterfaceDfuDriver)
        result = dfuDriverAnswer(code, input, inputSize);
    else
        result = failure(ERROR_INVALID_FUNCTION);

    // Data longer than the caller's output buffer is cut to outputSize, so answer data never
    // exceeds it.
    if (result.data.size() > outputSize)
        result.data.resize(outputSize);
    return result;
}

SimulatedAnswer SimulatedController::usbDriverAnswer(DWORD code, const uint8_t* input, DWORD inputSize) {
    switch (UsbDriverIoctl(code)) {
    case UsbDriverIoctl::GetDescriptor: {
        if (!input || inputSize < descriptorRequestSize)
            return failure(ERROR_INVALID_PARAMETER);
        // Bytes 4 and 5 of the request carry the descriptor type and index.
        const uint8_t type = input[4];
        const uint8_t index = input[5];
        if (type == deviceDescriptorType)
            return {0, deviceDescriptor()};
        if (type == stringDescriptorType) {
            auto descriptor = stringDescriptor(index);
            if (!descriptor)
                return failure(ERROR_GEN_FAILURE);  // the device stalls
            return {0, *descriptor};
        }
        return failure(ERROR_GEN_FAILURE);
    }
    case UsbDriverIoctl::ControlTransfer:
        return controlTransfer(input, inputSize);
    case UsbDriverIoctl::GetDriverInfo:
        // Version 1.4, build 7.
        return {0, {0, 0, 1, 4, 7, 0, 0, 0, 0, 0, 0, 0}};
    }
    return failure(ERROR_INVALID_FUNCTION);
}

std::vector<uint8_t> SimulatedController::deviceDescriptor() const {
    // A deviceDescriptor fault replaces the whole descriptor, whatever its length.
    if (m_unitFaults.deviceDescriptor)
        return *m_unitFaults.deviceDescriptor;
    std::vector<uint8_t> descriptor(deviceDescriptorSize);
    descriptor[0] = uint8_t(deviceDescriptorSize);
    descriptor[1] = deviceDescriptorType;
    writeLittle16(&descriptor[2], 0x0200);  // USB 2.0
    descriptor[7] = 64;                     // bMaxPacketSize0
    writeLittle16(&descriptor[8], m_unitIdentity.vendorId);
    writeLittle16(&descriptor[10], shownProductId());
    writeLittle16(&descriptor[12], m_unitIdentity.bcdDevice);
    // An empty string gets index 0, which in USB means no string.
    descriptor[14] = m_unitIdentity.manufacturer.empty() ? 0 : 1;
    descriptor[15] = m_unitIdentity.product.empty() ? 0 : 2;
    descriptor[16] = m_unitIdentity.serialNumber.empty() ? 0 : 3;
    descriptor[17] = 1;  // one configuration
    return descriptor;
}

std::optional<std::vector<uint8_t>> SimulatedController::stringDescriptor(uint8_t index) const {
    // A raw string descriptor fault takes precedence, including for indices the switch below does
    // not know.
    const auto raw = m_unitFaults.stringDescriptors.find(index);
    if (raw != m_unitFaults.stringDescriptors.end())
        return raw->second;

    std::wstring text;
    switch (index) {
    case 0:
        text = L"\x0409";
        break;  // the language list: US English
    case 1:
        text = utf16(m_unitIdentity.manufacturer);
        break;
    case 2:
        text = utf16(m_unitIdentity.product);
        break;
    case 3:
        text = utf16(m_unitIdentity.serialNumber);
        break;
    default:
        return std::nullopt;
    }
    // For example, a 200-character product name is sent as its first 126 UTF-16 units, which makes
    // a 254-byte descriptor.
    text.resize(std::min<std::size_t>(text.size(), 126));  // bLength is one byte
    std::vector<uint8_t> descriptor(2 + 2 * text.size());
    descriptor[0] = uint8_t(descriptor.size());
    descriptor[1] = stringDescriptorType;
    for (std::size_t i = 0; i < text.size(); ++i)
        writeLittle16(&descriptor[2 + 2 * i], uint16_t(text[i]));
    return descriptor;
}

// Handles two cases. A standard IN GET_DESCRIPTOR for the device descriptor is answered, cut to
// wLength. Vendor requests act as a loopback: an OUT request stores its data and an IN request
// returns it, cut to wLength. Everything else stalls.
SimulatedAnswer SimulatedController::controlTransfer(const uint8_t* input, DWORD inputSize) {
    if (!input || inputSize < controlHeaderSize)
        return failure(ERROR_INVALID_PARAMETER);
    const ControlSetup setup = parseControlHeader(input);
    const bool deviceToHost = setup.bmRequestType & 0x80;
    const uint8_t type = (setup.bmRequestType >> 5) & 3;

    if (deviceToHost && type == 0 && setup.bRequest == requestGetDescriptor &&
        setup.wValue >> 8 == deviceDescriptorType) {
        auto descriptor = deviceDescriptor();
        descriptor.resize(std::min<std::size_t>(descriptor.size(), setup.wLength));
        return {0, descriptor};
    }
    if (type == requestTypeVendor) {
        if (!deviceToHost) {
            // The stored data is everything after the setup header, whatever wLength says; the
            // next vendor OUT request replaces it.
            m_loopback.assign(input + controlHeaderSize, input + inputSize);
            return {0, {}};
        }
        std::vector<uint8_t> data = m_loopback;
        data.resize(std::min<std::size_t>(data.size(), setup.wLength));
        return {0, data};
    }
    return failure(ERROR_GEN_FAILURE);  // the device stalls
}

// Always succeeds; only the string queries have a fault.
bool SimulatedController::hidAttributes(uint16_t& vendorId, uint16_t& productId, uint16_t& version) const {
    std::lock_guard<std::mutex> guard(m_lock);
    vendorId = m_unitIdentity.vendorId;
    productId = shownProductId();
    version = m_unitIdentity.bcdDevice;
    return true;
}

bool SimulatedController::hidString(eHidString which, std::wstring& text) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // failingHidStrings is a bit mask, so several strings can fail together.
    if (m_unitFaults.failingHidStrings & which)
        return false;
    switch (which) {
    case eHidManufacturer:
        text = utf16(m_unitIdentity.manufacturer);
        break;
    case eHidProduct:
        text = utf16(m_unitIdentity.product);
        break;
    case eHidSerialNumber:
        text = utf16(m_unitIdentity.serialNumber);
        break;
    }
    return true;
}

}  // namespace VM::VHL2::SIM
