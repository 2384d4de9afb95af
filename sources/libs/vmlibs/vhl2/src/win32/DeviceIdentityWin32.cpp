/*
 * Reads a device's vendor id, product id and revision, and optionally its name strings. These come
 * either from USB descriptors fetched by driver requests or from the HID class functions.
 * Descriptor requests go through overlappedIoctl with the default wait and no abort handle, on a
 * slot the caller lends or on a ScopedOverlapped made for the one call. readIdentityByKind picks
 * the source from the filter's kind and keeps the path open only for the read. For plain USB
 * devices it falls back to the ids in the path when the descriptors cannot be read.
 */
#include "win32/DeviceIdentityWin32.h"

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceIdentity.h"
#include "vm/vhl2/DriverRequests.h"
#include "win32/IoctlWin32.h"
#include "win32/USBDeviceOSImplWin32.h"

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>
#include <array>

namespace VM::VHL2 {

namespace {

std::string utf16ToUtf8Skipping(const wchar_t* begin, const wchar_t* end) {
    return boost::locale::conv::utf_to_utf<char>(begin, end, boost::locale::conv::skip);
}

// A timeout of 0 selects the default wait. returned is cleared first, so a failed request reports
// no bytes.
uint32_t getDescriptor(HANDLE device, tRequestSlot& slot, uint8_t type, uint8_t index, uint8_t* output,
                       uint32_t outputSize, uint32_t& returned) {
    const auto request = makeDescriptorRequest(type, index);
    returned = 0;
    return overlappedIoctl(device, slot, uint32_t(UsbDriverIoctl::GetDescriptor), request.data(),
                           uint32_t(request.size()), output, outputSize, &returned, 0, nullptr);
}

// Opens a path just long enough to read from it.
class ScopedDevicePath {
public:
    explicit ScopedDevicePath(const std::wstring& path) : m_device(openDevicePath(path)) {}
    ~ScopedDevicePath() {
        // The handle is closed through the installed driver API, so a substituted back end also
        // sees the close.
        if (m_device != INVALID_HANDLE_VALUE)
            deviceDriverApi().closeHandle(m_device);
    }
    ScopedDevicePath(const ScopedDevicePath&) = delete;
    ScopedDevicePath& operator=(const ScopedDevicePath&) = delete;

    HANDLE handle() const { return m_device; }
    bool valid() const { return m_device != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_device;
};

}  // namespace

bool readStringDescriptor(HANDLE device, tRequestSlot& slot, uint8_t index, std::string& text) {
    text.clear();
    std::array<uint8_t, stringDescriptorBufferSize> answer{};
    uint32_t returned = 0;
    // Fewer than 4 bytes cannot hold the two-byte header plus one UTF-16 character, so such an
    // answer counts as failure.
    if (getDescriptor(device, slot, stringDescriptorType, index, answer.data(), uint32_t(answer.size()), returned) !=
            0 ||
        returned < 4)
        return false;
    text = stringDescriptorText(answer.data(), returned);
    return true;
}

bool readDescriptors(HANDLE device, tRequestSlot& slot, USBDeviceInfo& info, bool withStrings) {
    if (device == INVALID_HANDLE_VALUE)
        return false;
    std::array<uint8_t, deviceDescriptorSize> descriptor{};
    uint32_t returned = 0;
    if (getDescriptor(device, slot, deviceDescriptorType, 0, descriptor.data(), uint32_t(descriptor.size()),
                      returned) != 0 ||
        returned < deviceDescriptorSize)
        return false;

    // These are the standard USB device descriptor offsets: idVendor at 8, idProduct at 10 and
    // bcdDevice at 12, each little-endian.
    info.vendorId = readLittle16(&descriptor[8]);
    info.productId = readLittle16(&descriptor[10]);
    info.bcdDevice = readLittle16(&descriptor[12]);
    if (withStrings) {
        // Bytes 14, 15 and 16 hold the string indices of the manufacturer, product and serial
        // number. Index 0 means the device has no such string, so that field is left empty.
        const std::pair<uint8_t, std::string*> strings[] = {
            {descriptor[15], &info.product},
            {descriptor[14], &info.manufacturer},
            {descriptor[16], &info.serialNumber},
        };
        for (const auto& string : strings) {
            string.second->clear();
            // A failed string read leaves only that one field empty and does not fail the identity
            // as a whole.
            if (string.first != 0)
                readStringDescriptor(device, slot, string.first, *string.second);
        }
    }
    return true;
}

bool readDescriptors(HANDLE device, USBDeviceInfo& info, bool withStrings) {
    ScopedOverlapped slot;
    return readDescriptors(device, slot.get(), info, withStrings);
}

bool readStringDescriptor(HANDLE device, uint8_t index, std::string& text) {
    ScopedOverlapped slot;
    return readStringDescriptor(device, slot.get(), index, text);
}

bool readHidIdentity(HANDLE device, USBDeviceInfo& info, bool withStrings) {
    if (device == INVALID_HANDLE_VALUE)
        return false;
    DeviceDriverApi& api = deviceDriverApi();
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!api.hidGetAttributes(device, &attributes))
        return false;
    info.vendorId = attributes.VendorID;
    info.productId = attributes.ProductID;
    info.bcdDevice = attributes.VersionNumber;
    if (withStrings) {
        using tQuery = BOOLEAN (DeviceDriverApi::*)(HANDLE, PVOID, ULONG);
        const std::pair<tQuery, std::string*> strings[] = {
            {&DeviceDriverApi::hidGetManufacturerString, &info.manufacturer},
            {&DeviceDriverApi::hidGetProductString, &info.product},
            {&DeviceDriverApi::hidGetSerialNumberString, &info.serialNumber},
        };
        for (const auto& string : strings) {
            // The size is passed in bytes (1024 for 512 wide characters). If no NUL is found, the
            // whole buffer is converted, and invalid UTF-16 is dropped rather than failing.
            std::array<wchar_t, 512> buffer{};
            string.second->clear();
            if ((api.*string.first)(device, buffer.data(), ULONG(sizeof buffer))) {
                const wchar_t* end = std::find(buffer.data(), buffer.data() + buffer.size(), L'\0');
                *string.second = utf16ToUtf8Skipping(buffer.data(), end);
            }
        }
    }
    return true;
}

bool readIdentityByKind(const std::wstring& path, const USBDeviceFilter& filter, USBDeviceInfo& info,
                        bool withStrings) {
    switch (filter.kind) {
    case USBDeviceFilter::eKindUsb: {
        ScopedDevicePath device(path);
        if (!device.valid())
            return false;
        if (readDescriptors(device.handle(), info, withStrings))
            return true;
        // When the descriptors fail, the ids parsed from the path stand in. That is enough only
        // when no strings are wanted.
        parseDevicePath(path, info);
        return !withStrings;
    }
    case USBDeviceFilter::eKindAudio:
    // These kinds have no fallback to the path: the descriptors are read or the call fails.
    case USBDeviceFilter::eKindVendorDriver: {
        ScopedDevicePath device(path);
        return device.valid() && readDescriptors(device.handle(), info, withStrings);
    }
    case USBDeviceFilter::eKindHid: {
        ScopedDevicePath device(path);
        return device.valid() && readHidIdentity(device.handle(), info, withStrings);
    }
    default:
        return false;
    }
}

}  // namespace VM::VHL2
