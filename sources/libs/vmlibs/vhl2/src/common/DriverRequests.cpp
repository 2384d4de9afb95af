/*
 * Converts USB control-setup fields to and from the fixed byte layout sent to the driver, builds
 * descriptor requests, reads a version from a driver info block and turns a string-descriptor
 * reply into UTF-8.
 */
#include "vm/vhl2/DriverRequests.h"

#include <boost/locale/encoding_utf.hpp>

#include <algorithm>

namespace VM::VHL2 {

std::array<uint8_t, descriptorRequestSize> makeDescriptorRequest(uint8_t type, uint8_t index) {
    return {0, 0, 0, 0, type, index, 0, 0};
}

std::array<uint8_t, controlHeaderSize> makeControlHeader(const ControlSetup& setup) {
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

// Inverse of makeControlHeader. For example, bmRequestType 0xC1 packs as header[0]=1, header[1]=2
// and header[5]=1, and rebuilds as 0x80|0x40|0x01 = 0xC1. Bits 4 to 2 are not carried and come
// back as zero.
ControlSetup parseControlHeader(const uint8_t* header) {
    ControlSetup setup;
    setup.bmRequestType =
        uint8_t((header[0] & 1) << 7 | (readLittle32(header + 1) & 3) << 5 | (readLittle32(header + 5) & 3));
    setup.bRequest = header[9];
    setup.wValue = readLittle16(header + 10);
    setup.wIndex = readLittle16(header + 12);
    setup.wLength = readLittle16(header + 14);
    return setup;
}

int32_t driverVersionFromInfo(const uint8_t* info) {
    const uint32_t version = uint32_t(info[2]) << 24 | uint32_t(info[3]) << 16 | readLittle32(info + 4) << 8;
    return int32_t(version);
}

std::string stringDescriptorText(const uint8_t* answer, std::size_t returned) {
    // The count comes first from the bytes returned, capped at the buffer size, then from the
    // descriptor's length byte minus its prefix. For example, returned 10 and answer[0] 6 give
    // min(4, 2) = 2 units. A length byte below 2 leaves the first count in force.
    std::size_t units = returned >= 2 ? (std::min(returned, stringDescriptorBufferSize) - 2) / 2 : 0;
    const std::size_t lengthUnits = answer[0] / 2;
    if (lengthUnits >= 1)
        units = std::min(units, lengthUnits - 1);

    // UTF-16 whatever the width of wchar_t, so surrogate pairs join on every platform.
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = char16_t(readLittle16(answer + 2 + 2 * i));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    // skip drops malformed sequences, such as unpaired surrogates, instead of throwing.
    return boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size(), boost::locale::conv::skip);
}

}  // namespace VM::VHL2
