#pragma once
// What a device search is after: the driver interface, how identity is read, the ids.

#include <cstdint>
#include <string>

// The platform's GUID (<guiddef.h> on Windows), so portable code needs no Windows header.
struct _GUID;

namespace VM::VHL2 {

// Interface-class keys; any other interfaceClass text is a GUID in registry form.
extern const std::string usbGuidKey;  // "usb-guid-magic": the system's USB device interface
extern const std::string hidGuidKey;  // "hid-guid-magic": the HID class
extern const std::string dfuGuidKey;  // "vmdfu-guid-magic": the maker's DFU driver
extern const std::string iapGuidKey;  // "vmiap-guid-magic"
extern const std::string bdGuidKey;   // "vmbd-guid-magic"

struct USBDeviceFilter {
    // How the identity of a found device is read.
    enum eKind : int32_t {
        eKindUsb = 0,          // any USB device: descriptors, else the interface path
        eKindAudio = 1,        // the maker's audio driver: descriptors
        eKindHid = 2,          // HID attributes and strings
        eKindVendorDriver = 3  // the maker's device or DFU driver: descriptors
    };

    USBDeviceFilter(int32_t kind, const std::string& interfaceClass, const char* osClassName, uint16_t vendorId,
                    uint16_t productId);
    USBDeviceFilter(int32_t kind, const char* interfaceClass, const char* osClassName, uint16_t vendorId,
                    uint16_t productId);

    // The class GUID behind interfaceClass; false when a literal text is no GUID.
    bool interfaceGuid(_GUID& out) const;

    int32_t kind;
    std::string interfaceClass;
    std::string osClassName;  // carried along, never matched
    uint16_t vendorId;        // 0 accepts any
    uint16_t productId;       // 0 accepts any
};

}  // namespace VM::VHL2
