#pragma once
// The private I/O-control requests of the maker's USB device driver and DFU driver,
// with their buffer layouts (all little-endian, buffered, any access).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace VM::VHL2 {

// USB device driver, device type 0x8089.
enum class UsbDriverIoctl : uint32_t {
    GetDescriptor = 0x80892004,
    ControlTransfer = 0x80892014,
    GetDriverInfo = 0x80892804,
};

// DFU driver, device type 0x8086. Function 0x900 is GetInfo, 0x901 + n the DFU 1.1
// class request n, 0x908 Reset.
enum class DfuDriverIoctl : uint32_t {
    GetInfo = 0x80862400,
    Detach = 0x80862404,
    Download = 0x80862408,
    GetStatus = 0x80862410,
    GetState = 0x80862418,
    Abort = 0x8086241C,
    Reset = 0x80862420,
};

// Error 31 from this request counts as success.
constexpr uint32_t ioctlGenFailureIsSuccess = 0x80892040;

constexpr uint32_t deviceTypeOf(uint32_t code) { return code >> 16; }
constexpr uint32_t usbDriverDeviceType = 0x8089;
constexpr uint32_t dfuDriverDeviceType = 0x8086;

// Input of GetDescriptor: uint32 0, type, index, uint16 language id.
constexpr std::size_t descriptorRequestSize = 8;
constexpr uint8_t deviceDescriptorType = 1;
constexpr uint8_t stringDescriptorType = 3;
constexpr std::size_t deviceDescriptorSize = 18;
constexpr std::size_t stringDescriptorBufferSize = 258;

// The text of a string descriptor answer: UTF-16 from byte 2, bounded by bLength and by
// the bytes returned, up to the first zero unit; unpaired surrogates dropped. `answer`
// holds stringDescriptorBufferSize bytes.
std::string stringDescriptorText(const uint8_t* answer, std::size_t returned);

std::array<uint8_t, descriptorRequestSize> makeDescriptorRequest(uint8_t type, uint8_t index);

// Input of ControlTransfer: this header, then the OUT data.
constexpr std::size_t controlHeaderSize = 16;

struct ControlSetup {
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
};

std::array<uint8_t, controlHeaderSize> makeControlHeader(const ControlSetup& setup);
ControlSetup parseControlHeader(const uint8_t* header);

// Output of GetDriverInfo.
constexpr std::size_t driverInfoSize = 12;
int32_t driverVersionFromInfo(const uint8_t* info);

// Output of GetInfo: protocol, bmAttributes, wDetachTimeOut, wTransferSize, one byte.
constexpr std::size_t dfuInfoSize = 7;

// Input of Download: uint16 block number, uint16 length, then the data area.
constexpr std::size_t dfuDownloadBlockSize = 8196;
constexpr std::size_t dfuStatusSize = 6;

inline uint16_t readLittle16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t readLittle32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void writeLittle16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace VM::VHL2
