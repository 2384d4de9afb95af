/*
 * Tests DFUDevice against the fixture's simulated controllers. Information and status are taken
 * only from answers of full length, and a failed read keeps the earlier fields. Detach and
 * reconnect find the same unit by serial number, even when another unit in DFU mode is listed
 * first. Units without a vendor or family are never reconnected, and leaving DFU mode resets only
 * a unit that is in it. The helpers plug in a second controller and find a DFU interface path by
 * serial number.
 */
#include "DfuFixture.h"

#include "vm/vhl2/DeviceCatalog.h"

namespace VM::VHL2::TEST {
namespace {

using SIM::SimulatedController;

class DFUDeviceTest : public DfuTest {
protected:
    // A second controller with its own serial number, in DFU mode when asked.
    SimulatedController& plugInOther(bool inDfuMode) {
        auto identity = SimulatedController::defaultIdentity();
        identity.serialNumber = "Q7B2000002";
        SimulatedController& other = drivers.plugIn(identity);
        if (inDfuMode)
            other.setMode(SimulatedController::eModeDfu);
        // Only the second controller's behaviour is changed, so it re-enumerates without delay.
        changeBehaviour([](auto& behaviour) { behaviour.reenumerationDelayMs = 0; }, &other);
        return other;
    }
    std::wstring dfuPathOf(const std::string& serial) {
        for (const auto& path : drivers.interfacePaths(dfuDriverInterfaceGuid)) {
            // Both the path and the serial are lowercased, so the match ignores case. The
            // lowercased path is what gets returned, and an empty string means no path holds the
            // serial.
            const std::wstring key = lowerCase(path);
            if (key.find(lowerCase(std::wstring(serial.begin(), serial.end()))) != std::wstring::npos)
                return key;
        }
        return {};
    }
};

// answered is the length the driver reports, accepted is readDfuInfo's expected result, and
// lastField is the expected extraInfoByte.
struct InfoLengthCase {
    uint32_t answered;
    bool accepted;
    uint8_t lastField;
};

TEST_F(DFUDeviceTest, InformationIsTakenOnlyFromBytesTheDriverReturned) {
    setDescriptor(0x0B, 2048, 2500);
    const InfoLengthCase cases[] = {
        {7, true, 0}, {6, true, 1}, {5, false, 0}, {1, false, 0}, {0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answered);
        // A new device for each case keeps fields from an earlier accepted case from hiding a
        // refusal.
        DFUDevice fresh;
        SimulatedController::tDfuFaults faults;
        faults.getInfoLength = c.answered;
        setDfuFaults(faults);
        ASSERT_TRUE(fresh.open({dfuPath()}));
        EXPECT_EQ(fresh.readDfuInfo(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(fresh.interfaceProtocol, DFUDevice::eRuntimeMode);
            EXPECT_EQ(fresh.bmAttributes, 0x0B);
            EXPECT_EQ(fresh.wDetachTimeOut, 2500);
            EXPECT_EQ(fresh.wTransferSize, 2048);
            EXPECT_EQ(fresh.extraInfoByte, c.lastField);
        } else {
            EXPECT_EQ(fresh.interfaceProtocol, 0);
            EXPECT_EQ(fresh.wTransferSize, 0);
        }
    }
}

TEST_F(DFUDeviceTest, StatusIsTakenOnlyFromACompleteAnswer) {
    controller.setMode(SimulatedController::eModeDfu);
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    const struct {
        uint32_t answered;
        bool accepted;
    } cases[] = {{6, true}, {5, false}, {1, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answered);
        SimulatedController::tDfuFaults faults;
        faults.getStatusLength = c.answered;
        setDfuFaults(faults);
        DFUStatus status;
        // These sentinel values can't come from the simulator, so seeing them afterwards proves
        // that a refused answer wrote nothing.
        status.bStatus = 0x5A;
        status.bState = 0xA5;
        EXPECT_EQ(device.getStatus(status), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(status.bStatus, eDfuStatusOk);
            EXPECT_EQ(status.bState, eDfuIdle);
        } else {  // nothing of a short answer reaches the record
            EXPECT_EQ(status.bStatus, 0x5A);
            EXPECT_EQ(status.bState, 0xA5);
        }
    }
}

TEST_F(DFUDeviceTest, FailedInformationKeepsThePreviousFields) {
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
    device.close();

    SimulatedController::tDfuFaults faults;
    faults.getInfoFails = true;
    setDfuFaults(faults);
    // openIfDfu still returns true because the device keeps interfaceProtocol from its previous
    // open, even though readDfuInfo now fails.
    EXPECT_TRUE(device.openIfDfu({dfuPath()}));  // fields of the previous open
    EXPECT_FALSE(device.readDfuInfo());

    DFUDevice fresh;
    // A device that never read its information fails openIfDfu but keeps its handle open, with
    // eNoDfu.
    EXPECT_FALSE(fresh.openIfDfu({dfuPath()}));
    EXPECT_TRUE(fresh.isOpen());
    EXPECT_EQ(fresh.interfaceProtocol, DFUDevice::eNoDfu);
}

TEST_F(DFUDeviceTest, DetachAndReconnectOpenTheSameUnitInDfuMode) {
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    const std::wstring runtimePath = device.path();
    ASSERT_TRUE(device.detach());
    ASSERT_TRUE(device.reconnectInDfuMode());

    // Exactly one sleep, of reconnectWaitMs, between detach and the new look.
    EXPECT_EQ(clock.sleeps(), std::vector<uint32_t>{DFUDevice::reconnectWaitMs});
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eDfuMode);
    EXPECT_EQ(device.info().productId, q7DfuProductId);
    EXPECT_EQ(device.info().serialNumber, "Q7A1000001");
    // The unit in DFU mode is found under a different path from its runtime one.
    EXPECT_NE(device.path(), runtimePath);
}

TEST_F(DFUDeviceTest, ReconnectIgnoresAnotherUnitInDfuMode) {
    // The fixture's unit, listed first, waits in DFU mode with another serial number.
    controller.setMode(SimulatedController::eModeDfu);
    // The second unit stays in runtime mode, so reconnect must choose by serial number rather than
    // by list order.
    plugInOther(false);
    ASSERT_TRUE(device.openIfDfu({dfuPathOf("Q7B2000002")}));
    ASSERT_TRUE(device.detach());
    ASSERT_TRUE(device.reconnectInDfuMode());
    EXPECT_EQ(device.info().serialNumber, "Q7B2000002");
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eDfuMode);
}

TEST_F(DFUDeviceTest, ReconnectOnADeviceAlreadyInDfuModeDoesNothing) {
    controller.setMode(SimulatedController::eModeDfu);
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    // Clearing the requests makes any request from reconnectInDfuMode show up in the check below.
    controller.clearRequests();
    EXPECT_TRUE(device.reconnectInDfuMode());
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_TRUE(controller.requests().empty());
}

TEST_F(DFUDeviceTest, ReconnectFailsWhenTheUnitDoesNotComeBackAsItself) {
    struct Case {
        const char* name;
        bool neverReturns;
        const char* returnSerial;
    };
    const Case cases[] = {{"never back", true, ""}, {"other serial", false, "Q7Z9999999"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setMode(SimulatedController::eModeNormal);
        // Each case starts from the unit in runtime mode, replugged.
        drivers.replug(controller);
        SimulatedController::tDfuFaults faults;
        faults.neverReturns = c.neverReturns;
        faults.returnSerial = c.returnSerial;
        setDfuFaults(faults);

        DFUDevice unit;
        unit.setClock(&clock);
        ASSERT_TRUE(unit.openIfDfu({dfuPath()}));
        ASSERT_TRUE(unit.detach());
        EXPECT_FALSE(unit.reconnectInDfuMode());
        // After a failed reconnect the device is left closed.
        EXPECT_FALSE(unit.isOpen());
        // Faults are cleared so they don't reach the next case.
        setDfuFaults({});
    }
}

TEST_F(DFUDeviceTest, FailedDetachIsReported) {
    SimulatedController::tDfuFaults faults;
    faults.detachFails = true;
    setDfuFaults(faults);
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    EXPECT_FALSE(device.detach());
    EXPECT_EQ(controller.mode(), SimulatedController::eModeNormal);
}

TEST_F(DFUDeviceTest, EmptySerialNumberOpensTheFirstUnitOfTheFamily) {
    controller.setMode(SimulatedController::eModeDfu);
    USBDeviceFilter filter = q7DfuDriverFilter;
    filter.productId = q7DfuProductId;
    // An empty serial number matches the first unit that passes the filter, while a serial that no
    // unit has opens nothing.
    openIfSerialMatches({dfuPath()}, filter, &device, "");
    EXPECT_TRUE(device.isOpen());
    DFUDevice other;
    openIfSerialMatches({dfuPath()}, filter, &other, "Q7Z9999999");
    EXPECT_FALSE(other.isOpen());
}

TEST_F(DFUDeviceTest, DeviceWithoutVendorOrFamilyIsNeverReconnected) {
    const struct {
        const char* serial;
        uint16_t vendorId;
        uint16_t productId;
    } cases[] = {
        {"NOVENDOR", 0, q7ProductId}, {"NOFAMILY", makerVendorId, 0x000C},  // below 16: family 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        auto identity = SimulatedController::defaultIdentity();
        identity.vendorId = c.vendorId;
        identity.productId = c.productId;
        identity.serialNumber = c.serial;
        drivers.plugIn(identity);
        DFUDevice unit;
        unit.setClock(&clock);
        ASSERT_TRUE(unit.openIfDfu({dfuPathOf(c.serial)}));
        // Reconnect is refused without closing the device, and the check after the loop shows it
        // never slept.
        EXPECT_FALSE(unit.reconnectInDfuMode());
        EXPECT_TRUE(unit.isOpen());
    }
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(DFUDeviceTest, LeavingDfuModeResetsTheUnitIntoRuntimeMode) {
    controller.setMode(SimulatedController::eModeDfu);
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    EXPECT_TRUE(device.leaveDfuMode());
    EXPECT_EQ(controller.mode(), SimulatedController::eModeNormal);
    device.close();
    EXPECT_FALSE(device.leaveDfuMode());  // no handle

    // A device open in runtime mode needs no request.
    waitForTheRestart();
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    controller.clearRequests();
    // On a device already in runtime mode, leaveDfuMode succeeds without sending any request.
    EXPECT_TRUE(device.leaveDfuMode());
    EXPECT_TRUE(controller.requests().empty());
}

}  // namespace
}  // namespace VM::VHL2::TEST
