#pragma once
// The maker's device families and the filters under which their devices are found.

#include "vm/vhl2/USBDeviceFilter.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace VM::VHL2 {

// The served controller; its DFU-mode product id is the normal one with bit 1 set.
constexpr uint16_t makerVendorId = 0x2F1A;
constexpr uint16_t q7ProductId = 0x0A30;
constexpr uint16_t q7DfuProductId = q7ProductId | 2;

// Product family of a product id: the normal-mode id, whose low four bits are 0.
constexpr uint16_t productFamily(uint16_t productId) { return productId & 0xFFF0; }

struct DeviceCatalogEntry {
    std::vector<const char*> names;               // display name first, then short ids
    std::vector<const USBDeviceFilter*> filters;  // never empty
    uint16_t productId;                           // product family; 0 for group rows
    uint8_t value1;
    uint8_t value2;
    const char* hidReportLayout;  // HID rows only
    uint32_t data32;
    uint16_t data16;
    std::array<uint8_t, 8> data8;
    uint16_t data16b;

    // The first filter of a kind, or null.
    const USBDeviceFilter* firstFilterOfKind(int32_t kind) const;
};

extern const std::vector<DeviceCatalogEntry> deviceCatalog;

// The first vendor-driver filter among the catalogue rows of a product family;
// with a vendor id, only rows whose first filter carries that id count.
const USBDeviceFilter* familyVendorDriverFilter(uint16_t family, std::optional<uint16_t> vendorId = std::nullopt);

// The controller's own filters, as they stand in its catalogue row.
extern const USBDeviceFilter& q7DfuDriverFilter;
extern const USBDeviceFilter& q7HidFilter;

}  // namespace VM::VHL2
