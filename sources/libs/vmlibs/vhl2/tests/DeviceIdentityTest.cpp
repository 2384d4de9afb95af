/*
 * Exercises how a unit's identity (vendor, product, release and three strings) is read through
 * simulated drivers: by USBDevice::open, by readIdentityByKind for each filter kind, and from the
 * interface path alone with parseDevicePath. Faults set with changeFaults replace the device
 * descriptor or a string descriptor answer, so short, truncated or malformed replies can be traced
 * to the fields they leave. ControlTransferTest then checks the bytes a control transfer sends to
 * the driver and the count it reports. Each test gets a fresh controller from the fixture, so
 * faults do not carry over between tests.
 */
#include "SimulatedDriversFixture.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceIdentity.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2/USBDevice.h"
#include "win32/DeviceIdentityWin32.h"
#include "win32/USBDeviceOSImplWin32.h"

#include <vector>

namespace VM::VHL2::TEST {
namespace {

using SIM::SimulatedController;

// Only the kind varies; the key and ids stay those of the DFU interface, so readIdentityByKind
// chooses its route from the kind alone.
USBDeviceFilter filterOfKind(int32_t kind) {
    return USBDeviceFilter(kind, dfuGuidKey, "IOUSBDevice", makerVendorId, q7ProductId);
}

// Byte 0 is the given bLength, byte 1 the string type, then UTF-16LE units. Without a size the
// answer is 2 + 2 * length bytes, for example 6 for "AB"; a given size pads with zeros or cuts the
// text. The loop writes a unit only when both its bytes fit: with size 3 and "A", 3 + 0 < 3 is
// false, so only the header is written.
std::vector<uint8_t> stringAnswer(uint8_t bLength, const std::wstring& text, std::size_t size = 0) {
    std::vector<uint8_t> answer(size ? size : 2 + 2 * text.size());
    answer[0] = bLength;
    answer[1] = stringDescriptorType;
    for (std::size_t i = 0; i < text.size() && 3 + 2 * i < answer.size(); ++i)
        writeLittle16(&answer[2 + 2 * i], uint16_t(text[i]));
    return answer;
}

class DeviceIdentityTest : public SimulatedDriversTest {
protected:
    std::wstring hidPath() { return pathOf(hidClassGuid()); }
    // The filter is built only to turn the HID key into its interface GUID; its class name and ids
    // are not used.
    static GUID hidClassGuid() {
        GUID guid;
        USBDeviceFilter(USBDeviceFilter::eKindHid, hidGuidKey, nullptr, 0, 0).interfaceGuid(guid);
        return guid;
    }
    // Serial number string descriptor (index 3) answered with raw bytes.
    std::string serialFrom(const std::vector<uint8_t>& raw) {
        // Reads through the vendor-driver route with strings wanted and expects success for any
        // bytes, so only the serial text depends on the case.
        changeFaults([&](auto& faults) { faults.stringDescriptors[3] = raw; });
        USBDeviceInfo info;
        EXPECT_TRUE(readIdentityByKind(dfuPath(), filterOfKind(3), info, true));
        return info.serialNumber;
    }
};

TEST_F(DeviceIdentityTest, OpenReadsTheIdentityThroughTheDriver) {
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(device.path(), dfuPath());
    const USBDeviceInfo& info = device.info();
    EXPECT_EQ(info.vendorId, makerVendorId);
    EXPECT_EQ(info.productId, q7ProductId);
    EXPECT_EQ(info.bcdDevice, 0x0012);
    EXPECT_EQ(info.manufacturer, "Velmora");
    EXPECT_EQ(info.product, "Orvex Marvolt Q7");
    EXPECT_EQ(info.serialNumber, "Q7A1000001");

    // close resets the path and the open state but leaves info as last read, as the serial check
    // below shows.
    device.close();
    EXPECT_FALSE(device.isOpen());
    EXPECT_TRUE(device.path().empty());
    EXPECT_EQ(device.info().serialNumber, "Q7A1000001");
    EXPECT_EQ(drivers.openHandleCount(), 0u);
    // Strings are read product, manufacturer, serial number, all through overlapped I/O.
    const auto requests = controller.requests();
    // One request for the device descriptor, then one per string; input[5] carries the string
    // index asked for.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].input[5], 2);
    EXPECT_EQ(requests[2].input[5], 1);
    EXPECT_EQ(requests[3].input[5], 3);
}

TEST_F(DeviceIdentityTest, OpenFailsOnAMissingPath) {
    USBDevice device;
    // No simulated controller reports this path, so open fails before anything is read.
    EXPECT_FALSE(device.open({L"\\\\?\\usb#vid_2f1a&pid_0a30#none"}));
    EXPECT_FALSE(device.isOpen());
}

TEST_F(DeviceIdentityTest, ShortDeviceDescriptorFallsBackToThePathWithoutStrings) {
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));  // the previous unit's strings are in info
    device.close();

    // Seventeen bytes is one short of a full device descriptor, so the ids come from the path text
    // and every string is left empty instead of keeping the previous open's values.
    changeFaults([](auto& faults) { faults.deviceDescriptor = std::vector<uint8_t>(17, 0x11); });
    ASSERT_TRUE(device.open({dfuPath()}));
    EXPECT_EQ(device.info().vendorId, makerVendorId);
    EXPECT_EQ(device.info().productId, q7ProductId);
    EXPECT_EQ(device.info().bcdDevice, 0x0012);
    EXPECT_EQ(device.info().serialNumber, "");
    EXPECT_EQ(device.info().manufacturer, "");
    EXPECT_EQ(device.info().product, "");
    device.close();

    // With the path fallback off, the same short descriptor fails the open, and the handle is
    // still closed.
    device.setNoPathFallback(true);
    EXPECT_FALSE(device.open({dfuPath()}));
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(drivers.openHandleCount(), 0u);
}

// parseDevicePath succeeds for any text. Each id needs its lower-case marker followed by four hex
// digits, or it stays 0: "rev_001" ends after three digits, so bcdDevice is 0, and "pid_0a3" gives
// productId 0.
TEST(DevicePath, ParsesTheIdsAfterTheMarkers) {
    const struct {
        const wchar_t* path;
        uint16_t vendorId, productId, bcdDevice;
    } cases[] = {
        {L"\\\\?\\usb#vid_2f1a&pid_0a30&rev_0012#q7a1000001#{guid}", 0x2F1A, 0x0A30, 0x0012},
        {L"\\\\?\\usb#vid_2f1a&pid_0a30#q7a1000001#{guid}", 0x2F1A, 0x0A30, 0},
        {L"\\\\?\\usb#vid_2f1a&pid_0a30&rev_0012", 0x2F1A, 0x0A30, 0x0012},
        {L"\\\\?\\usb#vid_2f1a&pid_0a30&rev_001", 0x2F1A, 0x0A30, 0},  // too near the end
        {L"\\\\?\\usb#vid_2f1a&pid_0a3", 0x2F1A, 0, 0},
        {L"\\\\?\\USB#VID_2F1A&PID_0A30&REV_0012#X", 0, 0, 0},  // markers are lower case
        {L"\\\\?\\usb#vid_ffff&pid_0000&rev_abcd#", 0xFFFF, 0, 0xABCD},
        {L"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Nonzero ids and filled strings show that every field is overwritten, the strings always
        // with empty text.
        USBDeviceInfo info{1, 2, 3, "maker", "product", "another unit's serial"};
        EXPECT_TRUE(parseDevicePath(c.path, info));
        EXPECT_EQ(info.vendorId, c.vendorId) << c.path;
        EXPECT_EQ(info.productId, c.productId) << c.path;
        EXPECT_EQ(info.bcdDevice, c.bcdDevice) << c.path;
        EXPECT_TRUE(info.manufacturer.empty() && info.product.empty() && info.serialNumber.empty());
    }
}

// The text is min(bLength, bytes returned) minus the two header bytes, in whole UTF-16 units,
// converted to UTF-8. bLength 10 leaves (10 - 2) / 2 = 4 units, "ABCD"; a bLength below 2 is
// ignored in favour of the byte count; 258 bytes give (258 - 2) / 2 = 128 units; three bytes leave
// no whole unit. U+00E9 becomes the two bytes C3 A9.
TEST_F(DeviceIdentityTest, ReadsStringDescriptorsWithinTheirBounds) {
    const struct {
        const char* what;
        std::vector<uint8_t> raw;
        std::string serial;
    } cases[] = {
        {"bLength 10 limits the text to four characters", stringAnswer(10, L"ABCDEFGH"), "ABCD"},
        {"a zero unit ends the text", stringAnswer(18, std::wstring(L"AB\0CD", 5)), "AB"},
        {"two bytes returned", stringAnswer(2, L"", 2), ""},
        {"three bytes returned", stringAnswer(3, L"A", 3), ""},
        {"bLength 0 is bounded by the bytes returned", stringAnswer(0, L"WXYZ"), "WXYZ"},
        {"bLength 1 is bounded by the bytes returned", stringAnswer(1, L"WXYZ"), "WXYZ"},
        {"a full answer without a zero unit", stringAnswer(0, std::wstring(200, L'Q'), 258), std::string(128, 'Q')},
        {"an unpaired surrogate is dropped",
         stringAnswer(12, L"A\xDC00"
                          L"B\xE9"),
         "AB\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(serialFrom(c.raw), c.serial) << c.what;
}

TEST_F(DeviceIdentityTest, StringIndexZeroIsNotRequested) {
    changeFaults([](auto& faults) {
        std::vector<uint8_t> descriptor(18);
        // Bytes 8 and 9 hold the vendor id little-endian; the string indices at offsets 14 to 16
        // stay 0, as does the product id.
        descriptor[8] = 0x1A, descriptor[9] = 0x2F;  // vendor, no strings at all
        faults.deviceDescriptor = descriptor;
    });
    USBDeviceInfo info{0, 0, 0, "old", "old", "old"};
    ASSERT_TRUE(readIdentityByKind(dfuPath(), filterOfKind(3), info, true));
    EXPECT_EQ(info.vendorId, makerVendorId);
    // The "old" strings are cleared, not kept, even though none is read.
    EXPECT_EQ(info.manufacturer + info.product + info.serialNumber, "");
    // Only the device descriptor request went out: index 0 means the string is absent, so nothing
    // is asked for it.
    EXPECT_EQ(controller.requests().size(), 1u);
}

// Kinds 0, 1 and 3 read the descriptor through the DFU driver, and kind 2 reads through the HID
// path. A short descriptor falls back to the path only for generic USB with no strings wanted;
// wanting strings makes the read fail, and the vendor-driver route fails with productId left 0. A
// kind that does not fit the path, or an unknown kind such as 7, fails without filling info.
TEST_F(DeviceIdentityTest, ReadsByFilterKind) {
    const std::vector<uint8_t> shortDescriptor(17, 0);
    const struct {
        const char* what;
        int32_t kind;
        bool hid, withStrings, shortAnswer, result;
        uint16_t productId;
        std::string serial;
    } cases[] = {
        {"vendor driver", 3, false, true, false, true, q7ProductId, "Q7A1000001"},
        {"audio driver", 1, false, true, false, true, q7ProductId, "Q7A1000001"},
        {"generic USB", 0, false, true, false, true, q7ProductId, "Q7A1000001"},
        {"generic USB from the path", 0, false, false, true, true, q7ProductId, ""},
        {"generic USB wants strings", 0, false, true, true, false, q7ProductId, ""},
        {"vendor driver, short answer", 3, false, true, true, false, 0, ""},
        {"HID", 2, true, true, false, true, q7ProductId, "Q7A1000001"},
        {"HID through the vendor driver", 3, true, true, false, false, 0, ""},
        {"unknown kind", 7, false, true, false, false, 0, ""},
    };
    for (const auto& c : cases) {
        changeFaults([&](auto& faults) {
            // Clearing the override on every round keeps one case's short answer out of the next.
            faults.deviceDescriptor.reset();
            if (c.shortAnswer)
                faults.deviceDescriptor = shortDescriptor;
        });
        USBDeviceInfo info;
        EXPECT_EQ(readIdentityByKind(c.hid ? hidPath() : dfuPath(), filterOfKind(c.kind), info, c.withStrings),
                  c.result)
            << c.what;
        EXPECT_EQ(info.productId, c.productId) << c.what;
        EXPECT_EQ(info.serialNumber, c.serial) << c.what;
    }
    // Every route, including the failing ones, closes the handle it opened.
    EXPECT_EQ(drivers.openHandleCount(), 0u);
}

TEST_F(DeviceIdentityTest, FailedHidStringLeavesOnlyItsOwnFieldEmpty) {
    // Only the HID product string fails, so manufacturer and serial are still read and product is
    // emptied rather than left "old".
    changeFaults([](auto& faults) { faults.failingHidStrings = SimulatedController::eHidProduct; });
    USBDeviceInfo info{0, 0, 0, "old", "old", "old"};
    ASSERT_TRUE(readIdentityByKind(hidPath(), filterOfKind(2), info, true));
    EXPECT_EQ(info.vendorId, makerVendorId);
    EXPECT_EQ(info.bcdDevice, 0x0012);
    EXPECT_EQ(info.manufacturer, "Velmora");
    EXPECT_EQ(info.product, "");
    EXPECT_EQ(info.serialNumber, "Q7A1000001");
}

TEST_F(DeviceIdentityTest, MissingPathGivesNoIdentity) {
    USBDeviceInfo info;
    // The path carries vid_2f1a, yet vendorId stays 0: a path that cannot be opened is not parsed
    // for its ids.
    EXPECT_FALSE(readIdentityByKind(L"\\\\?\\usb#vid_2f1a&pid_0a30&rev_0012#gone#{x}", filterOfKind(0), info, false));
    EXPECT_EQ(info.vendorId, 0);
}

TEST_F(DeviceIdentityTest, DriverVersionIsReadOnceAndCached) {
    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    // Clearing drops the identity requests of the open, so the count below holds only
    // driverVersion's requests.
    controller.clearRequests();
    int32_t version = 0;
    ASSERT_TRUE(device.osImpl().driverVersion(version));
    EXPECT_EQ(version, 0x01040700);
    ASSERT_TRUE(device.osImpl().driverVersion(version));
    // The second call is answered from the cached value without a request.
    EXPECT_EQ(controller.requests().size(), 1u);
}

class ControlTransferTest : public DeviceIdentityTest {
protected:
    // The device is opened and the open's own requests are cleared before each test, so every test
    // sees only its transfer.
    void SetUp() override {
        ASSERT_TRUE(device.open({dfuPath()}));
        controller.clearRequests();
    }
    USBDevice device;
};

TEST_F(ControlTransferTest, HostToDeviceSendsHeaderAndDataInOneRequest) {
    uint8_t data[5] = {1, 2, 3, 4, 5};
    // bmRequestType 0x41, bRequest 0x22, wValue 0x1234, wIndex 2, wLength 5, then the data and a
    // transferred count of 99 that a host-to-device transfer resets to 0.
    USBControlRequest request{0x41, 0x22, 0x1234, 0x0002, 5, data, 99};
    EXPECT_EQ(device.controlTransfer(request), 0u);
    EXPECT_EQ(request.transferred, 0u);
    const auto requests = controller.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, uint32_t(UsbDriverIoctl::ControlTransfer));
    // Sixteen header bytes, of which the last seven are bRequest, then wValue, wIndex and wLength
    // little-endian (0x1234 goes as 34 12), followed by the five data bytes in the same input
    // buffer.
    const std::vector<uint8_t> expected = {0, 2, 0, 0, 0, 1, 0, 0, 0, 0x22, 0x34, 0x12, 2, 0, 5, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(requests[0].input, expected);
}

TEST_F(ControlTransferTest, DeviceToHostReportsTheBytesTransferred) {
    uint8_t sent[3] = {7, 8, 9};
    USBControlRequest out{0x40, 0x01, 0, 0, 3, sent, 0};
    ASSERT_EQ(device.controlTransfer(out), 0u);

    uint8_t received[8] = {};
    // 0xC0 has the device-to-host bit set, so only the header is sent and the data comes back in
    // the output buffer: 8 bytes are asked for and the simulated unit returns the 3 that the OUT
    // request left, reported in transferred.
    USBControlRequest in{0xC0, 0x01, 0, 0, 8, received, 0};
    EXPECT_EQ(device.controlTransfer(in), 0u);
    EXPECT_EQ(in.transferred, 3u);
    EXPECT_EQ(received[2], 9);
    EXPECT_EQ(controller.requests().back().input.size(), controlHeaderSize);
}

TEST_F(ControlTransferTest, WithoutDataSendsTheHeaderAloneAndReportsStalls) {
    // With wLength 0 and no data, the header goes alone with no output buffer; the simulated unit
    // stalls this request, which controlTransfer reports as ERROR_GEN_FAILURE.
    USBControlRequest request{0x00, 0x09, 1, 0, 0, nullptr, 0};
    EXPECT_EQ(device.controlTransfer(request), uint32_t(ERROR_GEN_FAILURE));
    ASSERT_EQ(controller.requests().size(), 1u);
    EXPECT_EQ(controller.requests()[0].input.size(), controlHeaderSize);
    EXPECT_EQ(controller.requests()[0].outputSize, 0u);
}

}  // namespace
}  // namespace VM::VHL2::TEST
