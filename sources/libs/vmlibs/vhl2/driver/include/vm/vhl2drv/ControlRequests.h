#pragma once
// The test driver's own requests, sent on its control interface: a test plugs a unit in
// with the identity and faults it wants, changes its faults, reads back what the unit
// received and unplugs it. Shared by the driver and the tests, so plain data only.

#include "vm/vhl2sim/DfuFunction.h"

#include <guiddef.h>
#include <stdint.h>

namespace VM::VHL2::SIM::DRIVER {

// The interface class of the driver's control device.
constexpr GUID controlInterfaceGuid = {0x6C3D7A21, 0x5B0E, 0x4F7A, {0x9E, 0x55, 0x3A, 0x1F, 0x0D, 0x2C, 0x8B, 0x47}};

// Hardware id of the root-enumerated bus under which the units appear.
#define Q7SIM_BUS_HARDWARE_ID L"root\\q7simbus"

// Device type 0x22 (unknown), buffered, any access.
enum class ControlIoctl : uint32_t {
    Plug = 0x00222000,       // in: tPlug; a unit already plugged in is unplugged first
    Unplug = 0x00222004,     // the unit leaves the bus at once
    SetFaults = 0x00222008,  // in: tFaults
    Report = 0x0022200C,     // out: tReport
    Image = 0x00222010,      // out: the last image received whole
};

constexpr uint32_t maxIdentityText = 32;

struct tPlug {
    uint16_t vendorId;
    uint16_t productId;  // runtime mode; DFU mode shows productId | 2
    uint16_t bcdDevice;
    uint8_t dfuMode;
    uint8_t reserved;
    uint16_t manufacturer[maxIdentityText];  // UTF-16, zero-terminated
    uint16_t product[maxIdentityText];
    uint16_t serialNumber[maxIdentityText];
    // After DETACH, Reset or a manifestation that re-enumerates, the unit is away this long.
    uint32_t reenumerationDelayMs;
    uint64_t carriedImageHash;  // DfuFunction::imageHash of the carried image
    uint16_t carriedRevision;   // shown after that image was installed
    DfuFunction::tDescriptor descriptor;
    DfuFunction::tTiming timing;
};

struct tFaults {
    // Every request is pending; the driver's worker completes it after this long.
    uint32_t completionDelayMs;
    DfuFunction::tFaults dfu;
};

struct tReport {
    uint8_t present;  // on the bus now
    uint8_t dfuMode;
    uint8_t dfuState;
    uint8_t reserved;
    uint16_t bcdDevice;
    uint16_t reserved2;
    uint32_t pollTimingViolations;
    uint32_t imageLength;  // of the last image received whole
    uint32_t completed;    // requests the worker completed
    uint32_t cancelled;    // requests completed as cancelled
    uint32_t arrivals;     // times the unit appeared on the bus
};

}  // namespace VM::VHL2::SIM::DRIVER
