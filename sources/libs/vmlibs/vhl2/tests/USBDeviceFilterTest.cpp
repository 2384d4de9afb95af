/*
 * Tests for USBDeviceFilter and for the simulated device drivers behind deviceDriverApi(). The
 * filter tests check how the constructor copies its texts and how interfaceGuid turns an interface
 * class into a GUID. The enumeration tests list interface paths through the installed back end
 * while units are plugged in, replugged in another mode or detached. The last test switches back
 * ends through an environment variable. Tests on a SimulatedDriversTest fixture use its drivers,
 * controller and q7HidFilter members.
 */
#include "SimulatedDriversFixture.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/USBDeviceFilter.h"
#include "vm/vhl2sim/SimulatorSelection.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace VM::VHL2::TEST {
namespace {

constexpr GUID hidClass = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// Null texts must become empty strings, and the two numbers must be stored as given.
TEST(USBDeviceFilter, NullTextsGiveEmptyStrings) {
    const USBDeviceFilter filter(3, static_cast<const char*>(nullptr), nullptr, 1, 2);
    EXPECT_EQ(filter.interfaceClass, "");
    EXPECT_EQ(filter.osClassName, "");
    EXPECT_EQ(filter.vendorId, 1);
    EXPECT_EQ(filter.productId, 2);
}

// interfaceGuid accepts either a fixed key, which maps to a known GUID, or a GUID written out in
// braces. An upper-case key, a text one byte short, a GUID without braces and an empty text all
// fail.
TEST(USBDeviceFilter, InterfaceGuidByKeyOrText) {
    const GUID literal = {0x4E131064, 0xC4AB, 0x4F92, {0x9B, 0x75, 0x67, 0x7E, 0x24, 0xA5, 0x54, 0xA4}};
    const struct {
        const char* interfaceClass;
        bool result;
        GUID guid;
    } cases[] = {
        {"usb-guid-magic", true, usbDeviceInterfaceGuid},
        {"vmdfu-guid-magic", true, dfuDriverInterfaceGuid},
        {"vmiap-guid-magic", true, iapDriverInterfaceGuid},
        {"vmbd-guid-magic", true, bdDriverInterfaceGuid},
        {"{4E131064-C4AB-4F92-9B75-677E24A554A4}", true, literal},
        {"USB-GUID-MAGIC", false, {}},  // keys are case-sensitive
        {"{4E131064-C4AB-4F92-9B75-677E24A554}", false, {}},
        {"4E131064-C4AB-4F92-9B75-677E24A554A4", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // Zeroed on each pass; it is only compared when the call is expected to succeed.
        GUID guid{};
        EXPECT_EQ(USBDeviceFilter(3, c.interfaceClass, "IOUSBDevice", 0, 0).interfaceGuid(guid), c.result)
            << c.interfaceClass;
        if (c.result) {
            EXPECT_TRUE(IsEqualGUID(guid, c.guid)) << c.interfaceClass;
        }
    }
}

// A suite of its own on the simulated drivers, so the death test below gets its own name.
class HidGuidTest : public SimulatedDriversTest {};

// In a process of its own, where no test has asked yet: exactly one query, or the exit code
// says how many there were (99: a wrong class).
TEST_F(HidGuidTest, HidClassIsAskedOfTheSystemOncePerProcess) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < 3; ++i) {
                GUID guid{};
                // Exit code 99 marks either a failed lookup or a GUID other than hidClass, so it
                // can't be mistaken for a query count.
                if (!q7HidFilter.interfaceGuid(guid) || !IsEqualGUID(guid, hidClass))
                    std::_Exit(99);
            }
            std::_Exit(int(drivers.hidGuidQueries()));
        },
        ::testing::ExitedWithCode(1), "");
}

// Lists the interface paths of a class through the installed back end, as the finder does.
std::vector<std::wstring> enumeratePaths(const GUID& interfaceClass) {
    DeviceDriverApi& api = deviceDriverApi();
    std::vector<std::wstring> paths;
    const HDEVINFO set = api.getClassDevs(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_NE(set, INVALID_HANDLE_VALUE);
    if (set == INVALID_HANDLE_VALUE)
        return paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // Enumeration stops at the first index that fails. The check after the loop tells running off
    // the end apart from any other failure.
    for (DWORD index = 0; api.enumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data); ++index) {
        DWORD required = 0;
        // This is the usual two-call SetupAPI pattern. A call with no buffer must fail with
        // ERROR_INSUFFICIENT_BUFFER and report the size it needs in required.
        EXPECT_FALSE(api.getDeviceInterfaceDetail(set, &data, nullptr, 0, &required, nullptr));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
        std::vector<uint8_t> buffer(required);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
        // cbSize is the size of the fixed structure, not of the buffer. The variable-length
        // DevicePath follows the structure in the same buffer.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (api.getDeviceInterfaceDetail(set, &data, detail, required, nullptr, nullptr))
            paths.push_back(detail->DevicePath);
    }
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
    // The list is destroyed on the normal path. The early return above never created one.
    api.destroyDeviceInfoList(set);
    return paths;
}

// Uses no fixture, so the back end installed by default answers here, and it must find no DFU
// interface.
TEST(DeviceDriverApi, SystemFindsNoUnitOfTheMakersDrivers) {
    EXPECT_TRUE(enumeratePaths(dfuDriverInterfaceGuid).empty());
}

class SimulatedEnumerationTest : public SimulatedDriversTest {};

TEST_F(SimulatedEnumerationTest, ListsEachInterfaceOfThePluggedUnits) {
    const auto dfu = enumeratePaths(dfuDriverInterfaceGuid);
    ASSERT_EQ(dfu.size(), 1u);
    // The first 38 characters span the prefix, the VID, PID and REV fields, and the start of the
    // instance part.
    EXPECT_EQ(dfu[0].substr(0, 38), L"\\\\?\\USB#VID_2F1A&PID_0A30&REV_0012#Q7A");
    EXPECT_EQ(enumeratePaths(hidClass).size(), 1u);
    EXPECT_EQ(enumeratePaths(usbDeviceInterfaceGuid).size(), 1u);

    auto identity = SIM::SimulatedController::defaultIdentity();
    // Differs from the first unit only by serial number, which is enough to make it a separate
    // unit with its own DFU path.
    identity.serialNumber = "Q7A1000002";
    SIM::SimulatedController& second = drivers.plugIn(identity);
    EXPECT_EQ(enumeratePaths(dfuDriverInterfaceGuid).size(), 2u);
    drivers.unplug(second);
    EXPECT_EQ(enumeratePaths(dfuDriverInterfaceGuid).size(), 1u);
    // No plugged unit offers the bd interface.
    EXPECT_TRUE(enumeratePaths(bdDriverInterfaceGuid).empty());
}

TEST_F(SimulatedEnumerationTest, ReplugGivesNewHandlesAndTheNewMode) {
    const HANDLE old = deviceDriverApi().createFile(drivers.interfacePaths(dfuDriverInterfaceGuid)[0].c_str(),
                                                    GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                                    FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    // The mode is set before the replug, and the unit reappears in that mode with a different PID.
    controller.setMode(SIM::SimulatedController::eModeDfu);
    drivers.replug(controller);

    const auto dfu = enumeratePaths(dfuDriverInterfaceGuid);
    ASSERT_EQ(dfu.size(), 1u);
    EXPECT_NE(dfu[0].find(L"PID_0A32"), std::wstring::npos);
    EXPECT_TRUE(enumeratePaths(hidClass).empty());  // no HID interface in DFU mode
    DWORD returned = 0;
    uint8_t info[7];
    // Probes the old handle with a 7-byte request. It must fail with ERROR_DEVICE_NOT_CONNECTED,
    // so handles do not outlive a replug.
    EXPECT_FALSE(deviceDriverApi().deviceIoControl(old, 0x80862400, nullptr, 0, info, 7, &returned, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEVICE_NOT_CONNECTED));
    deviceDriverApi().closeHandle(old);
}

TEST_F(SimulatedEnumerationTest, ReplugCancelsTheReturnThatADetachPlanned) {
    auto behaviour = controller.dfuBehaviour();
    // With this setting, a Detach plans the unit's return 100 ms later.
    behaviour.reenumerationDelayMs = 100;
    controller.setDfuBehaviour(behaviour);
    auto open = [&] {
        return deviceDriverApi().createFile(drivers.interfacePaths(dfuDriverInterfaceGuid)[0].c_str(),
                                            GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_OVERLAPPED, nullptr);
    };
    auto answers = [&](HANDLE device) {
        DWORD returned = 0;
        uint8_t info[7];
        return deviceDriverApi().deviceIoControl(device, 0x80862400, nullptr, 0, info, 7, &returned, nullptr) != FALSE;
    };
    const HANDLE runtime = open();
    ASSERT_NE(runtime, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(
        deviceDriverApi().deviceIoControl(runtime, 0x80862404, nullptr, 0, nullptr, 0, nullptr, nullptr));  // Detach
    // The replug lands before that planned return.
    drivers.replug(controller);  // back before its planned return
    const HANDLE fresh = open();
    ASSERT_NE(fresh, INVALID_HANDLE_VALUE);
    // Waits three times the 100 ms delay, long enough for any return still pending to have
    // happened.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(answers(fresh));  // no second return has made it stale
    deviceDriverApi().closeHandle(fresh);
    deviceDriverApi().closeHandle(runtime);
}

TEST(SimulatorSelection, EnvironmentVariableSelectsTheSimulatedController) {
    DeviceDriverApi* const system = &deviceDriverApi();
    // "0" selects nothing and leaves the back end unchanged. "1" below installs a simulated one
    // with a single DFU unit.
    _putenv_s(SIM::simulatedControllerVariable, "0");
    EXPECT_FALSE(SIM::selectDriversFromEnvironment());
    EXPECT_EQ(&deviceDriverApi(), system);

    _putenv_s(SIM::simulatedControllerVariable, "1");
    EXPECT_TRUE(SIM::selectDriversFromEnvironment());
    EXPECT_NE(&deviceDriverApi(), system);
    EXPECT_EQ(enumeratePaths(dfuDriverInterfaceGuid).size(), 1u);

    // Clears the variable and passes nullptr to setDeviceDriverApi, undoing the selection made
    // above before later tests run.
    _putenv_s(SIM::simulatedControllerVariable, "");
    setDeviceDriverApi(nullptr);
}

}  // namespace
}  // namespace VM::VHL2::TEST
