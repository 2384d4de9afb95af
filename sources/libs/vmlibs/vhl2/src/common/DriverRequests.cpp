#include "vm/vhl2/DriverRequests.h"

namespace VM::VHL2 {

std::array<uint8_t, descriptorRequestSize> makeDescriptorRequest(uint8_t type, uint8_t index)
{
    return {0, 0, 0, 0, type, index, 0, 0};
}

std::array<uint8_t, controlHeaderSize> makeControlHeader(const ControlSetup& setup)
{
    std::array<uint8_t, controlHeaderSize> header{};
    header[0] = setup.bmRequestType >> 7;        // 1: device to host
    header[1] = (setup.bmRequestType >> 5) & 3;  // request type, uint32
    header[5] = setup.bmRequestType & 3;         // recipient, uint32
    header[9] = setup.bRequest;
    writeLittle16(&header[10], setup.wValue);
    writeLittle16(&header[12], setup.wIndex);
    writeLittle16(&header[14], setup.wLength);
    return header;
}

ControlSetup parseControlHeader(const uint8_t* header)
{
    ControlSetup setup;
    setup.bmRequestType = uint8_t((header[0] & 1) << 7 | (readLittle32(header + 1) & 3) << 5 |
                                  (readLittle32(header + 5) & 3));
    setup.bRequest = header[9];
    setup.wValue = readLittle16(header + 10);
    setup.wIndex = readLittle16(header + 12);
    setup.wLength = readLittle16(header + 14);
    return setup;
}

int32_t driverVersionFromInfo(const uint8_t* info)
{
    const uint32_t version =
        uint32_t(info[2]) << 24 | uint32_t(info[3]) << 16 | readLittle32(info + 4) << 8;
    return int32_t(version);
}

}  // namespace VM::VHL2
