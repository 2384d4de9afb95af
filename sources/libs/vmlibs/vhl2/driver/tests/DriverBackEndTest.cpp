// The shipping Win32 back end, unchanged, against simulated units that a kernel-mode
// driver puts on a bus under Wine: SetupAPI finds them, CreateFileW opens them, overlapped
// DeviceIoControl reaches the driver, CancelIo cancels, and Wine's plug-and-play manager
// announces their departures and arrivals.

#include "TestDriverBus.h"

#include "MessagePump.h"
#include "vm/gp/DeviceNotification.h"
#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceGuids.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2/USBDeviceFactory.h"
#include "win32/USBDeviceOSImplWin32.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <functional>
#include <vector>

namespace VM::VHL2::TEST {
namespace {

using namespace SIM::DRIVER;

bool unitShown(uint16_t productId) { return TestDriverBus::unitShown(productId); }

bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(10);
    }
    return true;
}

// The system's clock, except that the library's long waits for a unit to come back end
// as soon as the unit it waits for is on the bus.
class ReconnectClock : public Clock {
public:
    explicit ReconnectClock(uint16_t productId) : m_productId(productId) {}
    uint64_t nowMs() override { return systemClock().nowMs(); }
    void sleepMs(uint32_t ms) override {
        if (ms < DFUDevice::reconnectWaitMs)
            return systemClock().sleepMs(ms);
        waitUntil([this] { return unitShown(m_productId); }, int(ms));
    }

private:
    uint16_t m_productId;
};

std::vector<uint8_t> testImage(std::size_t size) {
    std::vector<uint8_t> image(size);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i ^ (i >> 9) ^ 0x5A);
    return image;
}

// The DFU driver interface broadcasts this thread's notification window received.
class BroadcastLog : public GP::DeviceNotificationListener {
public:
    void onDeviceInterfaceChange(bool removed, const _DEV_BROADCAST_HDR* header) override {
        const auto* broadcast = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
        if (!IsEqualGUID(broadcast->dbcc_classguid, dfuDriverInterfaceGuid))
            return;
        std::wstring name = broadcast->dbcc_name;
        std::transform(name.begin(), name.end(), name.begin(), ::towlower);
        m_heard.push_back({removed, name});
    }
    // How many arrivals (or removals) of a unit with this product id were heard.
    int count(bool removed, uint16_t productId) const {
        wchar_t marker[16];
        swprintf(marker, 16, L"pid_%04x", productId);
        return int(std::count_if(m_heard.begin(), m_heard.end(), [&](const auto& entry) {
            return entry.first == removed && entry.second.find(marker) != std::wstring::npos;
        }));
    }

private:
    std::vector<std::pair<bool, std::wstring>> m_heard;
};

// Installs the driver for the run and waits until this thread's notification window hears
// the bus: Wine's RegisterDeviceNotificationW returns before the process listens to the
// plug-and-play service (a thread of its own registers a moment later), and a broadcast
// sent in between is lost, so a probe unit is plugged in until its arrival is heard.
class DriverEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        installError = TestDriverBus::install();
        if (!installError.empty())
            return;
        if (!GP::DeviceNotification::ensureWindow()) {
            installError = "no device notification window";
            return;
        }
        BroadcastLog probe;
        GP::DeviceNotification::addListener(&probe);
        bool heard = false;
        for (int attempt = 0; attempt < 10 && !heard; ++attempt) {
            TestDriverBus::plug(TestDriverBus::q7("Q7D0000000"));
            heard = pumpMessagesUntil([&] { return probe.count(false, q7ProductId) > 0; }, 500);
            TestDriverBus::unplug();
            pumpMessagesUntil([] { return !unitShown(q7ProductId); });
        }
        GP::DeviceNotification::removeListener(&probe);
        if (!heard)
            installError = "the bus's arrivals are never heard";
    }
    void TearDown() override { TestDriverBus::remove(); }
    static inline std::string installError = "not installed";
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new DriverEnvironment);

class DriverBackEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DriverEnvironment::installError, "");
        ASSERT_TRUE(GP::DeviceNotification::ensureWindow());
        GP::DeviceNotification::addListener(&broadcasts);
    }
    void TearDown() override {
        TestDriverBus::unplug();
        pumpMessagesUntil([] { return !unitShown(q7ProductId) && !unitShown(q7DfuProductId); });
        GP::DeviceNotification::removeListener(&broadcasts);
    }

    // Plugs the unit in and lets the program's message loop take its arrival, as a
    // running program would before the user acts.
    void plug(const tPlug& unit) {
        ASSERT_TRUE(TestDriverBus::plug(unit));
        const uint16_t shown = unit.dfuMode ? uint16_t(unit.productId | 2) : unit.productId;
        ASSERT_TRUE(pumpMessagesUntil([&] { return broadcasts.count(false, shown) == 1; }))
            << "arrival of product " << shown << " not heard; shown: " << unitShown(shown);
    }

    BroadcastLog broadcasts;

    // Opens the first unit the filter finds.
    static bool findAndOpen(const USBDeviceFilter& filter, DFUDevice& device) {
        USBDeviceFactory finder;
        finder.setCallbacks(
            [&](const USBDeviceOSHandle& handle, const USBDeviceFilter&) {
                if (!device.isOpen())
                    device.openIfDfu(handle);
            },
            nullptr);
        finder.scan(filter, false);
        finder.stop();
        return device.isOpen();
    }

    static tReport report() {
        tReport unit{};
        EXPECT_TRUE(TestDriverBus::report(unit));
        return unit;
    }
};

TEST_F(DriverBackEndTest, FindsTheUnitAndReadsItsIdentityThroughTheDriver) {
    plug(TestDriverBus::q7("Q7D1000001"));
    DFUDevice device;
    ASSERT_TRUE(findAndOpen(q7DfuDriverFilter, device));
    EXPECT_EQ(device.info().vendorId, makerVendorId);
    EXPECT_EQ(device.info().productId, q7ProductId);
    EXPECT_EQ(device.info().bcdDevice, 0x0012);
    EXPECT_EQ(device.info().manufacturer, "Velmora");
    EXPECT_EQ(device.info().product, "Orvex Marvolt Q7");
    EXPECT_EQ(device.info().serialNumber, "Q7D1000001");
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
    EXPECT_EQ(device.wTransferSize, 4096);
    int32_t version = 0;
    ASSERT_TRUE(device.osImpl().driverVersion(version));
    EXPECT_EQ(version, 0x01040700);

    // A filter for another product finds nothing.
    USBDeviceFilter other = q7DfuDriverFilter;
    other.productId = 0x05A0;
    DFUDevice none;
    EXPECT_FALSE(findAndOpen(other, none));
    EXPECT_GT(report().completed, 0u);
}

TEST_F(DriverBackEndTest, WholeUpdateThroughDetachReconnectionAndRestart) {
    const std::vector<uint8_t> image = testImage(96 * 1024 + 123);
    tPlug unit = TestDriverBus::q7("Q7D1000002");
    unit.carriedImageHash = SIM::DfuFunction::imageHash(image.data(), image.size());
    plug(unit);
    tFaults strict{};  // as strict as a real unit about poll time-outs and block order
    strict.dfu.strictPollTiming = true;
    strict.dfu.strictBlockSequence = true;
    ASSERT_TRUE(TestDriverBus::setFaults(strict));

    // The program's device notification, through Wine's plug-and-play manager.
    int runtimeRemovals = 0, dfuArrivals = 0;
    USBDeviceFactory runtimeWatch, dfuWatch;
    runtimeWatch.setCallbacks(nullptr, [&](const USBDeviceOSHandle&, const USBDeviceFilter&) { ++runtimeRemovals; });
    ASSERT_TRUE(runtimeWatch.scan(q7DfuDriverFilter, true));
    USBDeviceFilter dfuFilter = q7DfuDriverFilter;
    dfuFilter.productId = q7DfuProductId;
    dfuWatch.setCallbacks([&](const USBDeviceOSHandle&, const USBDeviceFilter&) { ++dfuArrivals; }, nullptr);
    ASSERT_TRUE(dfuWatch.scan(dfuFilter, true));

    DFUDevice device;
    ReconnectClock clock(q7DfuProductId);
    device.setClock(&clock);
    ASSERT_TRUE(findAndOpen(q7DfuDriverFilter, device));
    ASSERT_TRUE(device.detach());
    EXPECT_TRUE(pumpMessagesUntil([&] { return runtimeRemovals == 1 && dfuArrivals == 1; }));
    ASSERT_TRUE(device.reconnectInDfuMode());
    EXPECT_EQ(device.info().productId, q7DfuProductId);
    EXPECT_EQ(device.info().serialNumber, "Q7D1000002");
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eDfuMode);

    DFUStatus status;
    ASSERT_TRUE(device.download(image.data(), uint32_t(image.size()), status));
    EXPECT_EQ(TestDriverBus::image(), image);  // byte for byte
    EXPECT_EQ(report().pollTimingViolations, 0u);

    ASSERT_TRUE(device.leaveDfuMode());
    device.close();
    ASSERT_TRUE(pumpMessagesUntil([&] { return broadcasts.count(false, q7ProductId) == 2; }));
    EXPECT_EQ(broadcasts.count(true, q7DfuProductId), 1);
    DFUDevice restarted;
    ASSERT_TRUE(findAndOpen(q7DfuDriverFilter, restarted));
    EXPECT_EQ(restarted.info().bcdDevice, 0x0020);
    EXPECT_EQ(restarted.info().serialNumber, "Q7D1000002");
    EXPECT_EQ(report().arrivals, 3u);
    runtimeWatch.stop();
    dfuWatch.stop();
}

TEST_F(DriverBackEndTest, RequestThatTimesOutIsCancelledAndTheNextOneIsAnswered) {
    plug(TestDriverBus::q7("Q7D1000003"));
    DFUDevice device;
    ASSERT_TRUE(findAndOpen(q7DfuDriverFilter, device));
    tFaults slow{};
    slow.completionDelayMs = 3000;
    ASSERT_TRUE(TestDriverBus::setFaults(slow));

    uint8_t info[dfuInfoSize] = {};
    uint32_t returned = 0;
    const auto start = std::chrono::steady_clock::now();
    const uint32_t result = win32Impl(device).ioctl(uint32_t(DfuDriverIoctl::GetInfo), nullptr, 0, info, sizeof info,
                                                    &returned, 100, nullptr);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result, uint32_t(WAIT_TIMEOUT));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));  // cancelled, not waited out
    EXPECT_EQ(report().cancelled, 1u);

    ASSERT_TRUE(TestDriverBus::setFaults({}));
    EXPECT_TRUE(device.readDfuInfo());  // the slot was given back, not abandoned
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
}

TEST_F(DriverBackEndTest, UnitVanishingMidDownloadFailsItAndIsHeardLeaving) {
    tPlug unit = TestDriverBus::q7("Q7D1000004");
    unit.dfuMode = 1;
    plug(unit);
    tFaults faults{};
    faults.dfu.vanishAtBlock = 5;
    ASSERT_TRUE(TestDriverBus::setFaults(faults));

    USBDeviceFilter dfuFilter = q7DfuDriverFilter;
    dfuFilter.productId = q7DfuProductId;
    int removals = 0;
    USBDeviceFactory watch;
    watch.setCallbacks(nullptr, [&](const USBDeviceOSHandle&, const USBDeviceFilter&) { ++removals; });
    ASSERT_TRUE(watch.scan(dfuFilter, true));

    DFUDevice device;
    ASSERT_TRUE(findAndOpen(dfuFilter, device));
    const std::vector<uint8_t> image = testImage(64 * 1024);
    DFUStatus status;
    EXPECT_FALSE(device.download(image.data(), uint32_t(image.size()), status));
    uint8_t state = 0;
    EXPECT_EQ(win32Impl(device).ioctl(uint32_t(DfuDriverIoctl::GetState), nullptr, 0, &state, 1, nullptr, 0, nullptr),
              uint32_t(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_TRUE(pumpMessagesUntil([&] { return removals == 1; }));
    EXPECT_FALSE(unitShown(q7DfuProductId));
    EXPECT_EQ(report().present, 0);
    EXPECT_TRUE(TestDriverBus::image().empty());
    watch.stop();
}

}  // namespace
}  // namespace VM::VHL2::TEST
