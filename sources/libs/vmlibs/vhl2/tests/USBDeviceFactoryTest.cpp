/*
 * Tests USBDeviceFactory as a finder: scan enumerates the simulated interfaces of a filter's class
 * and calls the arrival callback for each unit that matches, and, when asked, registers for
 * WM_DEVICECHANGE so that later arrivals and removals are reported until stop. The fixture records
 * the reported paths in arrivals and removals. Extra controllers from plugInOther differ only in
 * ids and serial, so each match is told apart by its serial inside the lower-cased path. The
 * notification tests need a notification window on this thread and pump its messages until the
 * simulator has delivered every broadcast.
 */
#include "MessagePump.h"
#include "SimulatedDriversFixture.h"

#include "vm/gp/DeviceNotification.h"
#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2/USBDevice.h"
#include "vm/vhl2/USBDeviceFactory.h"
#include "win32/USBDeviceFactoryOSImplWin32.h"
#include "win32/USBDeviceOSImplWin32.h"

#include <objbase.h>

#include <cstring>
#include <string>
#include <vector>

namespace VM::VHL2::TEST {
namespace {

using SIM::SimulatedController;

class USBDeviceFactoryTest : public SimulatedDriversTest {
protected:
    USBDeviceFactoryTest() {
        // Both callbacks record only the path; the filter they are given is ignored.
        finder.setCallbacks(
            [this](const USBDeviceOSHandle& handle, const USBDeviceFilter&) { arrivals.push_back(handle.path); },
            [this](const USBDeviceOSHandle& handle, const USBDeviceFilter&) { removals.push_back(handle.path); });
    }

    // The default identity with only the ids and the serial changed, so the new unit exposes the
    // same interface classes as the first.
    SimulatedController& plugInOther(uint16_t vendorId, uint16_t productId, const char* serial) {
        auto identity = SimulatedController::defaultIdentity();
        identity.vendorId = vendorId;
        identity.productId = productId;
        identity.serialNumber = serial;
        return drivers.plugIn(identity);
    }
    static USBDeviceFilter dfuFilter(uint16_t vendorId, uint16_t productId) {
        return USBDeviceFilter(USBDeviceFilter::eKindVendorDriver, dfuGuidKey, "IOUSBDevice", vendorId, productId);
    }
    // Paths are reported lower-cased, so the serial is lowered too before the substring search.
    bool hasArrivalOf(const char* serial) const {
        const std::wstring wanted = lowerCase(std::wstring(serial, serial + strlen(serial)));
        for (const auto& path : arrivals) {
            if (path.find(wanted) != std::wstring::npos)
                return true;
        }
        return false;
    }

    USBDeviceFactory finder;
    std::vector<std::wstring> arrivals;
    std::vector<std::wstring> removals;
};

// In dfuFilter an id of 0 matches any value, so (0, 0) accepts every unit under the DFU class.
TEST_F(USBDeviceFactoryTest, ScanReportsTheDevicesTheFilterSelects) {
    plugInOther(makerVendorId, 0x0370, "TEX2000001");
    plugInOther(0x1234, q7ProductId, "FOREIGN001");
    struct Case {
        const char* name;
        USBDeviceFilter filter;
        std::vector<const char*> found;
    };
    const Case cases[] = {
        {"every openable interface", dfuFilter(0, 0), {"Q7A1000001", "TEX2000001", "FOREIGN001"}},
        {"product id, any vendor", dfuFilter(0, q7ProductId), {"Q7A1000001", "FOREIGN001"}},
        {"vendor and product", dfuFilter(makerVendorId, q7ProductId), {"Q7A1000001"}},
        {"catalogue row", q7DfuDriverFilter, {"Q7A1000001"}},
        {"nothing fits", dfuFilter(makerVendorId, 0x0110), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        // Without notifications the finder still counts as active after a scan, until stop.
        EXPECT_TRUE(finder.scan(c.filter, false));
        EXPECT_TRUE(finder.isActive());
        EXPECT_EQ(arrivals.size(), c.found.size());
        for (const char* serial : c.found)
            EXPECT_TRUE(hasArrivalOf(serial)) << serial;
        finder.stop();
        EXPECT_FALSE(finder.isActive());
    }
}

TEST_F(USBDeviceFactoryTest, PathsAreReportedInLowerCase) {
    ASSERT_TRUE(finder.scan(q7DfuDriverFilter, false));
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0], lowerCase(drivers.interfacePaths(dfuDriverInterfaceGuid)[0]));
    // The simulator's own path must contain upper-case letters, or the lower-casing would go
    // unchecked.
    EXPECT_NE(arrivals[0], drivers.interfacePaths(dfuDriverInterfaceGuid)[0]);
}

// Nothing reported is remembered across scans, so a unit still present is reported by each of
// them.
TEST_F(USBDeviceFactoryTest, EveryScanReportsAPresentDeviceAgain) {
    finder.scan(q7DfuDriverFilter, false);
    finder.scan(q7DfuDriverFilter, false);
    EXPECT_EQ(arrivals.size(), 2u);
}

// A filter for 0x05A0 also accepts 0x05A1, but 0x05A1 does not accept 0x05A2 and 0x0370 does not
// accept 0x0371: only that one id has a sibling.
TEST_F(USBDeviceFactoryTest, OneProductIdAlsoAcceptsTheNextOne) {
    plugInOther(makerVendorId, 0x05A0, "SIB0000000");
    plugInOther(makerVendorId, 0x05A1, "SIB0000001");
    plugInOther(makerVendorId, 0x05A2, "SIB0000002");
    plugInOther(makerVendorId, 0x0370, "TEX2000000");
    plugInOther(makerVendorId, 0x0371, "TEX2000001");
    struct Case {
        const char* name;
        uint16_t productId;
        std::vector<const char*> found;
    };
    const Case cases[] = {
        {"the one id with a sibling", 0x05A0, {"SIB0000000", "SIB0000001"}},
        {"the sibling alone", 0x05A1, {"SIB0000001"}},
        {"any other id", 0x0370, {"TEX2000000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        ASSERT_TRUE(finder.scan(dfuFilter(makerVendorId, c.productId), false));
        finder.stop();
        EXPECT_EQ(arrivals.size(), c.found.size());
        for (const char* serial : c.found)
            EXPECT_TRUE(hasArrivalOf(serial)) << serial;
    }
}

// Only the two class texts in their configured form filter by product id: (first, 0x02D0) finds
// one unit. Another text, even the first one in lower case, reports every unit that opens under
// the class whatever its ids, which is why the written-out DFU class with 0x02D0 also finds the Q7
// unit.
TEST_F(USBDeviceFactoryTest, OnlyTwoLiteralClassesMatchIdentities) {
    const char* const first = "{6AE42F0E-3937-48C2-96A6-19C006CE2209}";
    const char* const second = "{EF1B9044-40F1-4317-8870-4D017E42180B}";
    // Two units behind a device driver of the first class, one behind the second.
    const auto classOf = [](const char* text) {
        GUID guid{};
        const std::wstring wide(text, text + std::strlen(text));
        EXPECT_EQ(CLSIDFromString(wide.c_str(), &guid), S_OK);
        return guid;
    };
    // Adds to each unit an interface of the given class besides the ones it already has.
    drivers.showDeviceDriverInterface(plugInOther(makerVendorId, 0x02D0, "DRV0000001"), classOf(first));
    drivers.showDeviceDriverInterface(plugInOther(makerVendorId, 0x0110, "DRV0000002"), classOf(first));
    drivers.showDeviceDriverInterface(plugInOther(makerVendorId, 0x0250, "DRV0000003"), classOf(second));
    const auto filter = [](const char* interfaceClass, uint16_t productId) {
        return USBDeviceFilter(USBDeviceFilter::eKindVendorDriver, interfaceClass, "IOUSBDevice", makerVendorId,
                               productId);
    };
    struct Case {
        const char* name;
        USBDeviceFilter filter;
        std::vector<const char*> found;
    };
    const Case cases[] = {
        {"first class, by product id", filter(first, 0x02D0), {"DRV0000001"}},
        {"first class, any product", filter(first, 0), {"DRV0000001", "DRV0000002"}},
        {"second class, by product id", filter(second, 0x0250), {"DRV0000003"}},
        {"second class, another product", filter(second, 0x02D0), {}},
        // Not the configured text: any unit that opens, whatever its ids.
        {"first class in lower case",
         filter("{6ae42f0e-3937-48c2-96a6-19c006ce2209}", 0x02D0),
         {"DRV0000001", "DRV0000002"}},
        {"the DFU driver's class written out",
         filter("{B67326DA-8364-45BB-A1D8-4D508DDD114B}", 0x02D0),
         {"Q7A1000001", "DRV0000001", "DRV0000002", "DRV0000003"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        arrivals.clear();
        ASSERT_TRUE(finder.scan(c.filter, false));
        finder.stop();
        EXPECT_EQ(arrivals.size(), c.found.size());
        for (const char* serial : c.found)
            EXPECT_TRUE(hasArrivalOf(serial)) << serial;
    }
}

// Scanning with notifications fails without a window and leaves the finder inactive with nothing
// reported, while a scan without notifications still works.
TEST_F(USBDeviceFactoryTest, ScanWithNotificationFailsWithoutTheNotificationWindow) {
    GP::DeviceNotification::destroyWindow();
    EXPECT_FALSE(finder.scan(q7DfuDriverFilter, true));
    EXPECT_FALSE(finder.isActive());
    EXPECT_TRUE(arrivals.empty());
    EXPECT_TRUE(finder.scan(q7DfuDriverFilter, false));
    EXPECT_EQ(arrivals.size(), 1u);

    // The window is destroyed again afterwards, so later tests start without one.
    ASSERT_TRUE(GP::DeviceNotification::ensureWindow());
    EXPECT_TRUE(finder.scan(q7DfuDriverFilter, true));
    finder.stop();
    GP::DeviceNotification::destroyWindow();
}

// Hot-plug: the simulator sends WM_DEVICECHANGE to the notification window of this thread.
class USBDeviceFactoryNotificationTest : public USBDeviceFactoryTest {
protected:
    void SetUp() override { ASSERT_TRUE(GP::DeviceNotification::ensureWindow()); }
    // The finder stops before the window it listens on is destroyed.
    void TearDown() override {
        finder.stop();
        GP::DeviceNotification::destroyWindow();
    }
    // Waits up to the pump's default 5 seconds for every simulated broadcast to reach this
    // thread's window.
    bool allDelivered() {
        return pumpMessagesUntil([&] { return drivers.undeliveredNotifications() == 0; });
    }
};

TEST_F(USBDeviceFactoryNotificationTest, ArrivalsAndRemovalsAreReportedWhileRegistered) {
    ASSERT_TRUE(finder.scan(q7DfuDriverFilter, true));
    ASSERT_TRUE(finder.scan(q7DfuDriverFilter, true));  // registers once
    // Drops the arrivals of the scans, so only hot-plug arrivals are counted.
    arrivals.clear();
    const std::wstring path = dfuPath();

    drivers.unplug(controller);
    ASSERT_TRUE(allDelivered());
    EXPECT_EQ(removals, std::vector<std::wstring>{path});

    drivers.replug(controller);
    ASSERT_TRUE(allDelivered());
    EXPECT_EQ(arrivals, std::vector<std::wstring>{path});

    // After stop neither the removal nor the arrival that follow is reported, so the counts stay
    // at one each.
    finder.stop();
    drivers.unplug(controller);
    drivers.replug(controller);
    ASSERT_TRUE(allDelivered());
    EXPECT_EQ(removals.size(), 1u);
    EXPECT_EQ(arrivals.size(), 1u);
}

TEST_F(USBDeviceFactoryNotificationTest, UnreportedAndUnknownPathsGiveNoRemoval) {
    // Seen but never reported: another product id under the same class.
    SimulatedController& other = plugInOther(makerVendorId, 0x0370, "TEX2000001");
    ASSERT_TRUE(finder.scan(q7DfuDriverFilter, true));
    EXPECT_EQ(arrivals.size(), 1u);
    drivers.unplug(other);
    ASSERT_TRUE(allDelivered());
    EXPECT_TRUE(removals.empty());

    // Unknown until it arrives; a class the finder does not watch is ignored.
    SimulatedController& late = plugInOther(makerVendorId, q7ProductId, "Q7C3000003");
    // Plugged in and out before this thread pumps, so its arrival and removal broadcasts are
    // delivered together.
    drivers.unplug(late);
    ASSERT_TRUE(allDelivered());
    EXPECT_TRUE(removals.empty());
}

// A reported unit stays reported until its removal is: an arrival broadcast that comes late,
// when the unit has left again, does not make its removal go unreported.
TEST_F(USBDeviceFactoryNotificationTest, LateArrivalOfAUnitThatHasLeftKeepsItsRemoval) {
    const std::wstring path = dfuPath();
    drivers.unplug(controller);
    ASSERT_TRUE(allDelivered());  // before the finder registers

    // Nothing pumps between the replug and the scan, so the scan itself reports the unit before
    // its arrival broadcast is delivered.
    drivers.replug(controller);  // its arrival waits until this thread takes its messages
    ASSERT_TRUE(finder.scan(q7DfuDriverFilter, true));
    ASSERT_EQ(arrivals, std::vector<std::wstring>{path});
    drivers.unplug(controller);
    ASSERT_TRUE(allDelivered());
    // The late arrival broadcast does not report the unit a second time, and its removal is still
    // reported.
    EXPECT_EQ(arrivals, std::vector<std::wstring>{path});
    EXPECT_EQ(removals, std::vector<std::wstring>{path});
}

TEST_F(USBDeviceFactoryNotificationTest, CallbackMayStopTheFinderDuringDelivery) {
    // The arrival callback may be null; the removal callback stops the finder inside its own
    // delivery.
    finder.setCallbacks(nullptr, [this](const USBDeviceOSHandle& handle, const USBDeviceFilter&) {
        removals.push_back(handle.path);
        finder.stop();
    });
    ASSERT_TRUE(finder.scan(q7DfuDriverFilter, true));
    drivers.unplug(controller);
    ASSERT_TRUE(allDelivered());
    EXPECT_EQ(removals.size(), 1u);
    drivers.replug(controller);
    drivers.unplug(controller);
    ASSERT_TRUE(allDelivered());
    // After that stop, neither the replug nor the second unplug is reported.
    EXPECT_EQ(removals.size(), 1u);
}

TEST_F(USBDeviceFactoryNotificationTest, DetachedUnitIsSeenLeavingAndComingBackInDfuMode) {
    SimulatedController::tDfuBehaviour behaviour;
    // The unit comes back 50 ms after a detach.
    behaviour.reenumerationDelayMs = 50;
    controller.setDfuBehaviour(behaviour);
    USBDeviceFilter dfuMode = q7DfuDriverFilter;
    // Only the DFU-mode product id is watched, so the runtime-mode unit present at the scan is not
    // reported.
    dfuMode.productId = q7DfuProductId;
    ASSERT_TRUE(finder.scan(dfuMode, true));
    EXPECT_TRUE(arrivals.empty());

    USBDevice device;
    ASSERT_TRUE(device.open({dfuPath()}));
    // Detach makes the simulated unit leave and come back under its DFU-mode id; the registered
    // finder sees the new interface arrive.
    ASSERT_EQ(win32Impl(device).ioctl(uint32_t(DfuDriverIoctl::Detach), nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              0u);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !arrivals.empty(); }));
    // dfuPath() is evaluated after the re-enumeration, so it gives the interface path of the unit
    // in DFU mode.
    EXPECT_EQ(arrivals, std::vector<std::wstring>{dfuPath()});
    EXPECT_TRUE(removals.empty());  // the runtime-mode path was never reported
}

}  // namespace
}  // namespace VM::VHL2::TEST
