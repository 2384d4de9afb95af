#include "OMQ7UpdaterUpgradeLogic.h"
#include "SimulatedControllerFixture.h"
#include "UpdateResult.h"

#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2sim/ManifestationRoads.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

namespace VM::TEST {
namespace {

using VHL2::SIM::SimulatedController;

// A device clock whose waits, once held, block until released, and are Boost interruption
// points while they block, as a Boost sleep would be.
class HoldingClock final : public VHL2::Clock {
public:
    uint64_t nowMs() override { return now.load(); }
    void sleepMs(uint32_t ms) override {
        now += ms;
        boost::unique_lock<boost::mutex> lock(mutex);
        if (!holding)
            return;
        held = true;
        changed.notify_all();
        while (holding)
            changed.wait(lock);
    }

    void hold() { set(holding, true); }
    void release() { set(holding, false); }
    // Real time, bounded: whether a wait started while holding.
    bool waitUntilHeld() {
        boost::unique_lock<boost::mutex> lock(mutex);
        return changed.wait_for(lock, boost::chrono::seconds(20), [this] { return held; });
    }

private:
    void set(bool& flag, bool value) {
        boost::lock_guard<boost::mutex> lock(mutex);
        flag = value;
        changed.notify_all();
    }

    std::atomic<uint64_t> now{0};
    boost::mutex mutex;
    boost::condition_variable changed;
    bool holding = false;
    bool held = false;
};

// The four outputs of getInfo.
struct tInfo {
    VHL2::USBDeviceInfo device;
    std::string installed;
    std::string newest;
    bool updateAvailable = false;
};

class UpgradeLogicTest : public SimulatedControllerTest {
protected:
    // Scan, then DFU mode, as the page's UPDATE click does.
    void enterDfuMode(OMQ7UpdaterUpgradeLogic& logic) {
        ASSERT_TRUE(logic.scan());
        ASSERT_TRUE(logic.enterDfu());
    }

    // What getInfo makes of `before`.
    static tInfo infoOf(OMQ7UpdaterUpgradeLogic& logic, tInfo before = {}) {
        logic.getInfo(before.device, before.installed, before.newest, before.updateAvailable);
        return before;
    }

    // For a worker that still runs, the timed join is only a cost; a finished worker is
    // always given the real 500 ms to end.
    using tOptions = OMQ7UpdaterUpgradeLogic::tOptions;
    static tOptions withShortJoin(tOptions options) {
        options.joinTimeout = std::chrono::milliseconds(50);
        return options;
    }

    // The worker is in its final wait once the unit has been reset out of DFU mode.
    bool workerReachedFinalWait(const SimulatedController& unit) {
        return eventually(
            [&] { return !unit.receivedImage().empty() && unit.mode() == SimulatedController::eModeNormal; });
    }

    static bool received(const SimulatedController& unit, VHL2::DfuDriverIoctl request) {
        const auto requests = unit.requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const auto& r) { return r.code == uint32_t(request); });
    }
};

TEST_F(UpgradeLogicTest, GetInfoWithoutControllerGivesOnlyTheCarriedRevision) {
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    EXPECT_FALSE(logic.scan());

    tInfo before;
    before.device.bcdDevice = 0x1234;
    before.installed = "unchanged";
    before.updateAvailable = true;
    const tInfo info = infoOf(logic, before);
    EXPECT_EQ(info.newest, "0.2.0");
    EXPECT_EQ(info.device.bcdDevice, 0);
    EXPECT_FALSE(info.updateAvailable);
    EXPECT_EQ(info.installed, "unchanged");
}

TEST_F(UpgradeLogicTest, GetInfoCopiesTheIdentityAndOffersTheUpdate) {
    auto identity = SimulatedController::defaultIdentity();
    identity.bcdDevice = 0x001F;
    plugIn(identity);
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    ASSERT_TRUE(logic.scan());

    const tInfo info = infoOf(logic);
    EXPECT_EQ(info.device.serialNumber, identity.serialNumber);
    EXPECT_EQ(info.device.productId, identity.productId);
    EXPECT_EQ(info.installed, "0.1.15");
    EXPECT_EQ(info.newest, "0.2.0");
    EXPECT_TRUE(info.updateAvailable);
}

TEST_F(UpgradeLogicTest, WithoutControllerNothingStarts) {
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    EXPECT_FALSE(logic.scan());
    EXPECT_FALSE(logic.enterDfu());
    EXPECT_FALSE(logic.findDfu());
    UpdateResult result;
    EXPECT_FALSE(logic.startUpdate(result));
    EXPECT_EQ(result.load(), UpdateResult::notInDfuMode);
    EXPECT_FALSE(logic.inProgress());
    logic.stop();
    EXPECT_TRUE(clock.sleeps().empty());  // nothing waited for a unit
}

TEST_F(UpgradeLogicTest, ScanSkipsAUnitWithoutDfu) {
    plugIn();
    auto mute = SimulatedController::defaultIdentity();
    mute.serialNumber = "Q7A1000002";
    SimulatedController::tDfuFaults faults;
    faults.getInfoFails = true;
    plugIn(mute).setDfuFaults(faults);

    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    ASSERT_TRUE(logic.scan());
    EXPECT_EQ(infoOf(logic).device.serialNumber, SimulatedController::defaultIdentity().serialNumber);
}

TEST_F(UpgradeLogicTest, ScanFindsAControllerLeftInDfuMode) {
    SimulatedController& unit = plugIn();
    unit.setMode(SimulatedController::eModeDfu);
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    EXPECT_TRUE(logic.scan());
    EXPECT_TRUE(logic.findDfu());
    EXPECT_TRUE(logic.enterDfu());
    EXPECT_FALSE(received(unit, VHL2::DfuDriverIoctl::Detach));
    UpdateResult result;
    EXPECT_TRUE(logic.startUpdate(result));
    EXPECT_TRUE(eventually([&] { return result.load() != UpdateResult::running; }));
    EXPECT_EQ(result.load(), UpdateResult::imageWritten);
}

TEST_F(UpgradeLogicTest, StartUpdateInRuntimeModeStartsNoWorker) {
    plugIn();
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    ASSERT_TRUE(logic.scan());
    UpdateResult result;
    EXPECT_FALSE(logic.startUpdate(result));
    EXPECT_EQ(result.load(), UpdateResult::notInDfuMode);
    EXPECT_FALSE(logic.inProgress());
}

TEST_F(UpgradeLogicTest, WorkerThatCannotBeMadeIsAFailedStart) {
    plugIn();
    auto options = fastOptions();
    options.startThread = [](std::function<void()>) -> boost::thread {
        throw boost::thread_resource_error(EAGAIN, "no more threads");
    };
    OMQ7UpdaterUpgradeLogic logic(options);
    enterDfuMode(logic);
    UpdateResult result;
    EXPECT_FALSE(logic.startUpdate(result));
    EXPECT_EQ(result.load(), UpdateResult::notInDfuMode);
    EXPECT_FALSE(logic.inProgress());
}

TEST_F(UpgradeLogicTest, FailedDownloadAbortsAndLeavesDfuMode) {
    SimulatedController& unit = plugIn();
    SimulatedController::tDfuFaults faults;
    faults.badStatusAtBlock = 3;
    faults.strictPollTiming = true;
    faults.strictBlockSequence = true;
    unit.setDfuFaults(faults);
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    enterDfuMode(logic);
    UpdateResult result;
    ASSERT_TRUE(logic.startUpdate(result));
    ASSERT_TRUE(eventually([&] { return result.load() != UpdateResult::running; }));
    EXPECT_EQ(result.load(), UpdateResult::downloadFailed);
    EXPECT_TRUE(received(unit, VHL2::DfuDriverIoctl::Abort));
    EXPECT_EQ(unit.mode(), SimulatedController::eModeNormal);
    EXPECT_FALSE(logic.inProgress());
}

// Neither tolerant nor detaching by itself: it waits in dfuMANIFEST-WAIT-RESET for a reset.
TEST_F(UpgradeLogicTest, UnitThatWaitsForAResetAfterManifestationIsUpdated) {
    SimulatedController& unit = plugIn();
    unit.setDfuDescriptor({0x01, 1000, 4096});
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    enterDfuMode(logic);
    UpdateResult result;
    ASSERT_TRUE(logic.startUpdate(result));
    ASSERT_TRUE(eventually([&] { return result.load() != UpdateResult::running; }));
    EXPECT_EQ(result.load(), UpdateResult::imageWritten);
    EXPECT_FALSE(received(unit, VHL2::DfuDriverIoctl::Abort));
    ASSERT_TRUE(logic.scan());
    const tInfo info = infoOf(logic);
    EXPECT_EQ(info.installed, "0.2.0");
    EXPECT_FALSE(info.updateAvailable);
}

TEST_F(UpgradeLogicTest, InProgressJoinsAWorkerThatHasStoredItsResult) {
    plugIn();
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    enterDfuMode(logic);
    UpdateResult result;
    ASSERT_TRUE(logic.startUpdate(result));
    ASSERT_TRUE(eventually([&] { return result.load() != UpdateResult::running; }));
    EXPECT_FALSE(logic.inProgress());
    EXPECT_EQ(result.load(), UpdateResult::imageWritten);
}

TEST_F(UpgradeLogicTest, StopDuringTheFinalWaitLeavesTheResultRunning) {
    SimulatedController& unit = plugIn();
    auto options = withShortJoin(fastOptions());
    options.settleTime = std::chrono::minutes(5);
    OMQ7UpdaterUpgradeLogic logic(options);
    enterDfuMode(logic);
    UpdateResult result;
    ASSERT_TRUE(logic.startUpdate(result));
    ASSERT_TRUE(workerReachedFinalWait(unit));

    EXPECT_TRUE(logic.inProgress());
    logic.stop();
    EXPECT_TRUE(eventually([&] { return !logic.inProgress(); }));
    EXPECT_EQ(result.load(), UpdateResult::running);
}

// Starts the worker on a thread that sets `ended` once the worker's body has returned.
OMQ7UpdaterUpgradeLogic::tThreadStarter threadThatMarksItsEnd(std::shared_ptr<std::atomic<bool>> ended) {
    return [ended](std::function<void()> body) {
        return boost::thread([ended, body] {
            struct Mark {
                std::shared_ptr<std::atomic<bool>> ended;
                ~Mark() { *ended = true; }
            } mark{ended};
            body();
        });
    };
}

// A stop during the blocks lets them all arrive, and a manifestation as short as the maker's
// units' ends as it would: the unit is reset into its new firmware.
TEST_F(UpgradeLogicTest, StopDuringTheDownloadLetsTheDownloadEnd) {
    SimulatedController& unit = plugIn();
    HoldingClock deviceClock;
    unit.setClock(&deviceClock);  // away on re-enumeration for the device's time
    auto options = withShortJoin(fastOptions());
    options.deviceClock = &deviceClock;
    options.settleTime = std::chrono::minutes(5);
    OMQ7UpdaterUpgradeLogic logic(options);
    enterDfuMode(logic);

    deviceClock.hold();
    UpdateResult result;
    ASSERT_TRUE(logic.startUpdate(result));
    ASSERT_TRUE(deviceClock.waitUntilHeld());  // the worker waits inside the download
    logic.stop();
    deviceClock.release();

    ASSERT_TRUE(eventually([&] { return !logic.inProgress(); }));
    EXPECT_EQ(result.load(), UpdateResult::running);
    const auto image = unit.receivedImage();
    EXPECT_TRUE(image.size() == firmwareImageSize && std::equal(image.begin(), image.end(), firmwareImageData()));
    EXPECT_FALSE(received(unit, VHL2::DfuDriverIoctl::Abort));
    EXPECT_EQ(unit.mode(), SimulatedController::eModeNormal);
}

// The unit's clock, on which its manifestation takes a tenth of its time in real time, so
// that a worker waits there long enough to be stopped; elsewhere waits cost nothing.
class ManifestationPacedClock final : public VHL2::Clock {
public:
    explicit ManifestationPacedClock(const SimulatedController& unit) : unit(unit) {}
    uint64_t nowMs() override { return now.load(); }
    void sleepMs(uint32_t ms) override {
        now += ms;
        if (paced && unit.dfuState() == VHL2::eDfuManifest)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
    }
    std::atomic<bool> paced{true};

private:
    const SimulatedController& unit;
    std::atomic<uint64_t> now{1000};
};

// A confirmed quit while the unit manifests for a long announced time: the worker ends
// within seconds, stores no result and sends the unit nothing more.
TEST_F(UpgradeLogicTest, StopDuringManifestationEndsTheWorkerWithinSeconds) {
    // The two that stay on the bus while they manifest.
    for (const auto& road : {VHL2::SIM::manifestationRoads[0], VHL2::SIM::manifestationRoads[3]}) {
        SCOPED_TRACE(road.name);
        VHL2::SIM::SimulatedDrivers roadDrivers;
        VHL2::DeviceDriverApi* outer = VHL2::setDeviceDriverApi(&roadDrivers);
        SimulatedController& unit = roadDrivers.plugIn();
        unit.setCarriedImage(firmwareImageData(), firmwareImageSize);
        unit.setDfuDescriptor({road.bmAttributes, 1000, 4096});
        SimulatedController::tDfuBehaviour behaviour;
        behaviour.manifestationMs = 60 * 1000;  // a minute, paced at a tenth
        unit.setDfuBehaviour(behaviour);
        SimulatedController::tDfuFaults faults;
        faults.strictPollTiming = true;
        faults.strictBlockSequence = true;
        unit.setDfuFaults(VHL2::SIM::strictInManifestation(road, faults));
        ManifestationPacedClock deviceClock(unit);
        unit.setClock(&deviceClock);
        auto options = fastOptions();
        options.deviceClock = &deviceClock;
        auto workerEnded = std::make_shared<std::atomic<bool>>(false);
        options.startThread = threadThatMarksItsEnd(workerEnded);
        {
            OMQ7UpdaterUpgradeLogic logic(options);
            enterDfuMode(logic);
            UpdateResult result;
            ASSERT_TRUE(logic.startUpdate(result));
            ASSERT_TRUE(eventually([&] { return unit.dfuState() == VHL2::eDfuManifest; }));

            // As the application's confirmed quit, then its exit.
            const auto quit = std::chrono::steady_clock::now();
            logic.stop();
            const bool endedInTime =
                eventually([&] {
                    return *workerEnded || std::chrono::steady_clock::now() - quit > std::chrono::seconds(5);
                }) &&
                *workerEnded;
            deviceClock.paced = false;  // a worker that did not stop ends soon
            logic.shutdown();
            EXPECT_TRUE(endedInTime);
            EXPECT_EQ(result.load(), UpdateResult::running);
        }
        EXPECT_FALSE(received(unit, VHL2::DfuDriverIoctl::Abort));
        EXPECT_FALSE(received(unit, VHL2::DfuDriverIoctl::Reset));
        const auto image = unit.receivedImage();
        EXPECT_TRUE(image.size() == firmwareImageSize && std::equal(image.begin(), image.end(), firmwareImageData()));
        VHL2::setDeviceDriverApi(outer);
    }
}

TEST_F(UpgradeLogicTest, DestructionWaitsForARunningWorker) {
    SimulatedController& unit = plugIn();
    auto options = fastOptions();
    options.settleTime = std::chrono::minutes(5);
    auto workerEnded = std::make_shared<std::atomic<bool>>(false);
    options.startThread = threadThatMarksItsEnd(workerEnded);
    UpdateResult result;
    {
        OMQ7UpdaterUpgradeLogic logic(options);
        enterDfuMode(logic);
        ASSERT_TRUE(logic.startUpdate(result));
        ASSERT_TRUE(workerReachedFinalWait(unit));
    }
    EXPECT_TRUE(*workerEnded);
    EXPECT_EQ(result.load(), UpdateResult::running);
}

TEST_F(UpgradeLogicTest, ShutdownEndsTheWorkerWhileTheLogicLives) {
    // The module shuts the logic down before the page that owns the result goes.
    SimulatedController& unit = plugIn();
    auto options = fastOptions();
    options.settleTime = std::chrono::minutes(5);
    auto workerEnded = std::make_shared<std::atomic<bool>>(false);
    options.startThread = threadThatMarksItsEnd(workerEnded);
    OMQ7UpdaterUpgradeLogic logic(options);
    enterDfuMode(logic);
    auto result = std::make_unique<UpdateResult>();
    ASSERT_TRUE(logic.startUpdate(*result));
    ASSERT_TRUE(workerReachedFinalWait(unit));

    logic.shutdown();
    EXPECT_TRUE(*workerEnded);
    EXPECT_EQ(result->load(), UpdateResult::running);
    result.reset();
    EXPECT_FALSE(logic.inProgress());
}

}  // namespace
}  // namespace VM::TEST
