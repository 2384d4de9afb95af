#include "DfuFixture.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2sim/ManifestationRoads.h"
#include "win32/USBDeviceOSImplWin32.h"

#include <algorithm>
#include <numeric>

namespace VM::VHL2::TEST {
namespace {

using SIM::SimulatedController;

class DFUDownloadTest : public DfuTest {
protected:
    void SetUp() override { openInDfuMode(); }

    void openInDfuMode() {
        device.close();
        controller.setMode(SimulatedController::eModeDfu);
        drivers.replug(controller);
        ASSERT_TRUE(device.openIfDfu({dfuPath()}));
        ASSERT_EQ(device.interfaceProtocol, DFUDevice::eDfuMode);
        controller.clearRequests();
    }
    // Block number and length of every Download request, in order.
    std::vector<std::pair<uint16_t, uint16_t>> sentBlocks() const {
        std::vector<std::pair<uint16_t, uint16_t>> blocks;
        for (const auto& request : requestsOf(DfuDriverIoctl::Download)) {
            EXPECT_EQ(request.input.size(), dfuDownloadBlockSize);
            blocks.emplace_back(readLittle16(&request.input[0]), readLittle16(&request.input[2]));
        }
        return blocks;
    }
    bool download(const std::vector<uint8_t>& image) {
        return device.download(image.data(), uint32_t(image.size()), status);
    }
    uint32_t sleptMs() const {
        const std::vector<uint32_t> sleeps = clock.sleeps();
        return std::accumulate(sleeps.begin(), sleeps.end(), 0u);
    }

    DFUStatus status;
};

// One DFU_DNLOAD of 16 bytes, without the status polling of downloadBlock.
void send(DFUDevice& device, uint16_t number) {
    DFUDownloadBlock block;
    block.blockNumber = number;
    block.length = 16;
    win32Impl(device).ioctl(uint32_t(DfuDriverIoctl::Download), &block, uint32_t(sizeof block), nullptr, 0, nullptr, 0,
                            nullptr);
}

struct BlockingCase {
    uint32_t imageLength;
    uint16_t transferSize;
    uint32_t fullBlocks;
    uint16_t remainder;
};

TEST_F(DFUDownloadTest, ImageIsCutIntoBlocksEndedByAnEmptyOne) {
    const BlockingCase cases[] = {
        {393216, 4096, 96, 0},
        {10, 4, 2, 2},
        {393216, 8191, 48, 393216 - 48 * 8191},
        {100, 1000, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.imageLength) + " at " + std::to_string(c.transferSize));
        setDescriptor(0x05, c.transferSize);
        openInDfuMode();
        const auto image = testImage(c.imageLength);
        ASSERT_TRUE(download(image));
        EXPECT_EQ(status.bStatus, 0);
        EXPECT_EQ(status.bState, eDfuIdle);

        std::vector<std::pair<uint16_t, uint16_t>> expected;
        for (uint32_t i = 0; i < c.fullBlocks; ++i)
            expected.emplace_back(uint16_t(i), c.transferSize);
        if (c.remainder)
            expected.emplace_back(uint16_t(c.fullBlocks), c.remainder);
        expected.emplace_back(uint16_t(c.fullBlocks), 0);  // the remainder's number again
        EXPECT_EQ(sentBlocks(), expected);
        EXPECT_EQ(controller.receivedImage(), image);
    }
}

TEST_F(DFUDownloadTest, RefusedBeforeAnyRequest) {
    struct Case {
        const char* name;
        uint16_t transferSize;
        bool inDfuMode;
        uint32_t length;
        uint8_t bStatus;
    };
    const Case cases[] = {
        {"no data", 4096, true, 0, eDfuErrTarget},
        {"runtime mode", 4096, false, 4096, eDfuErrWrite},
        {"transfer size 0", 0, true, 4096, eDfuErrUnknown},
        {"transfer size 8192", 8192, true, 4096, eDfuErrUnknown},
    };
    const auto image = testImage(4096);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setDescriptor(0x05, c.transferSize);
        if (c.inDfuMode) {
            openInDfuMode();
        } else {
            device.close();
            controller.setMode(SimulatedController::eModeNormal);
            drivers.replug(controller);
            ASSERT_TRUE(device.openIfDfu({dfuPath()}));
            controller.clearRequests();
        }
        status.bState = 99;
        EXPECT_FALSE(device.download(c.length ? image.data() : nullptr, c.length, status));
        EXPECT_EQ(status.bStatus, c.bStatus);
        EXPECT_EQ(status.bState, 0);
        EXPECT_TRUE(controller.requests().empty());
    }
}

TEST_F(DFUDownloadTest, BusyDeviceIsPolledAfterItsPollTimeOutUpToTheCeiling) {
    struct Case {
        uint32_t pollTimeoutMs;
        uint32_t sleepMs;
    };
    constexpr uint32_t ceiling = DFUDevice::maxAnnouncedWaitMs;
    // Never without a pause, and never sooner than asked up to the ceiling.
    const Case cases[] = {{0, 1},
                          {1, 1},
                          {300, 300},
                          {1000, 1000},
                          {5000, 5000},
                          {ceiling, ceiling},
                          {ceiling + 1, ceiling},
                          {0xFFFFFF, ceiling}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollTimeoutMs);
        changeBehaviour([&](auto& behaviour) {
            behaviour.pollTimeoutMs = c.pollTimeoutMs;
            behaviour.busyPollsPerBlock = 2;
            behaviour.manifestPolls = 0;
        });
        const bool beyondTheCeiling = c.pollTimeoutMs > ceiling;
        SimulatedController::tDfuFaults faults;
        if (beyondTheCeiling)
            controller.setDfuFaults(faults);  // a unit that lets the host poll sooner
        else
            setDfuFaults(faults);
        openInDfuMode();
        clock.clearSleeps();
        const uint32_t earlyBefore = controller.pollTimingViolations();
        ASSERT_TRUE(download(testImage(3 * 4096)));
        // Three blocks with two busy answers each, then the tolerant manifestation's wait.
        std::vector<uint32_t> expected(7, c.sleepMs);
        expected.back() = DFUDevice::tolerantManifestationWaitMs;
        EXPECT_EQ(clock.sleeps(), expected);
        EXPECT_EQ(requestsOf(DfuDriverIoctl::GetStatus).size(), 3u * 3 + 2);
        const uint32_t early = controller.pollTimingViolations() - earlyBefore;
        if (beyondTheCeiling) {
            EXPECT_GT(early, 0u);
        } else {
            EXPECT_EQ(early, 0u);
        }
    }
}

TEST_F(DFUDownloadTest, StrictUnitStallsAStatusRequestBeforeItsPollTimeOut) {
    changeBehaviour([](auto& behaviour) {
        behaviour.pollTimeoutMs = 500;
        behaviour.busyPollsPerBlock = 2;
    });
    openInDfuMode();
    send(device, 0);
    ASSERT_TRUE(device.getStatus(status));
    ASSERT_EQ(status.bState, eDfuDownloadBusy);
    clock.sleepMs(499);
    EXPECT_FALSE(device.getStatus(status));
    EXPECT_EQ(controller.pollTimingViolations(), 1u);
    EXPECT_EQ(controller.dfuState(), eDfuError);
}

TEST_F(DFUDownloadTest, StrictUnitRefusesABlockOutOfSequence) {
    openInDfuMode();
    DFUDownloadBlock block;
    block.length = 16;
    block.blockNumber = 0;
    ASSERT_TRUE(device.downloadBlock(block, status));
    block.blockNumber = 2;
    EXPECT_FALSE(device.downloadBlock(block, status));
    EXPECT_EQ(controller.dfuState(), eDfuError);
    EXPECT_EQ(controller.blockNumbers(), (std::vector<uint16_t>{0, 2}));
}

struct ManifestationCase {
    const char* name;
    uint8_t bmAttributes;
    uint32_t manifestPolls;
    uint8_t bState;
    std::vector<uint32_t> sleeps;
};

// Sleeps of `count` looks for a unit that re-enumerates.
std::vector<uint32_t> looks(std::size_t count) {
    return std::vector<uint32_t>(count, DFUDevice::manifestationLookIntervalMs);
}

constexpr std::size_t looksPerWait = DFUDevice::manifestationWaitMs / DFUDevice::manifestationLookIntervalMs;

TEST_F(DFUDownloadTest, EveryManifestationBranchEndsTheDownload) {
    const ManifestationCase cases[] = {
        // Back in dfuMANIFEST-SYNC after three dfuMANIFEST answers, then dfuIDLE.
        {"tolerant", 0x05, 3, eDfuIdle, {1000, 1000, 1000, 1000}},
        // Found again in runtime mode at the first look.
        {"not tolerant, detaches by itself", 0x09, 1, eDfuManifestWaitReset, looks(1)},
        // Reset after the first wait, as it waits in dfuMANIFEST-WAIT-RESET, then found.
        {"not tolerant, waits for a reset", 0x01, 1, eDfuManifestWaitReset, looks(looksPerWait + 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setDescriptor(c.bmAttributes, 4096);
        changeBehaviour([&](auto& behaviour) {
            behaviour.manifestPolls = c.manifestPolls;
            behaviour.busyPollsPerBlock = 0;
        });
        openInDfuMode();
        clock.clearSleeps();
        EXPECT_TRUE(download(testImage(8192)));
        EXPECT_EQ(status.bStatus, 0);
        EXPECT_EQ(status.bState, c.bState);
        EXPECT_EQ(clock.sleeps(), c.sleeps);
    }
}

TEST_F(DFUDownloadTest, RestartedUnitIsReopenedInNormalModeWithTheImageRevision) {
    const auto image = testImage(393216);
    controller.setCarriedImage(image.data(), image.size());
    for (const uint8_t bmAttributes : {0x09, 0x01}) {  // detaches by itself, waits for a reset
        SCOPED_TRACE(int(bmAttributes));
        setDescriptor(bmAttributes, 4096);
        openInDfuMode();
        ASSERT_TRUE(download(image));
        EXPECT_TRUE(device.isOpen());
        EXPECT_EQ(device.info().productId, q7ProductId);
        EXPECT_EQ(device.info().bcdDevice, SimulatedController::carriedImageRevision);
        EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
        EXPECT_TRUE(device.leaveDfuMode());
        EXPECT_EQ(requestsOf(DfuDriverIoctl::Reset).size(), bmAttributes == 0x01 ? 1u : 0u);
    }
}

// The three ways a unit ends its manifestation, each with the simulator's own timing and a
// unit that takes its time to come back: it is found within a look of its return, reopened
// in runtime mode, and shows the revision of the image.
TEST_F(DFUDownloadTest, UnitThatTakesItsTimeToComeBackIsFoundWithTheNewRevision) {
    struct Road {
        const char* name;
        uint8_t bmAttributes;
        uint32_t leavesAfterMs;  // manifestation time before it leaves the bus; 0: stays
    };
    const Road roads[] = {
        {"tolerant", 0x05, 0},
        {"not tolerant, detaches by itself", 0x09, 0},
        {"not tolerant, waits for a reset", 0x01, DFUDevice::manifestationWaitMs},
    };
    const auto image = testImage(8 * 4096);
    controller.setCarriedImage(image.data(), image.size());
    for (const Road& road : roads) {
        for (const uint32_t delayMs : {0u, 500u, 3000u}) {
            for (const uint16_t detachTimeOut : {uint16_t(1000), uint16_t(10000)}) {
                SCOPED_TRACE(std::string(road.name) + ", away " + std::to_string(delayMs) + " ms, wDetachTimeOut " +
                             std::to_string(detachTimeOut));
                controller.setDfuBehaviour({});
                changeBehaviour([&](auto& behaviour) { behaviour.reenumerationDelayMs = delayMs; });
                setDescriptor(road.bmAttributes, 4096, detachTimeOut);
                openInDfuMode();
                clock.clearSleeps();
                const bool tolerant = road.bmAttributes & SIM::DfuFunction::bitManifestationTolerant;

                ASSERT_TRUE(download(image));
                EXPECT_EQ(status.bStatus, eDfuStatusOk);
                EXPECT_EQ(controller.receivedImage(), image);
                if (!tolerant) {
                    // Looked for every half second: found at the first look after its return.
                    const uint32_t backAfterMs = road.leavesAfterMs + delayMs;
                    const auto sleeps = clock.sleeps();
                    const auto waitedMs =
                        uint32_t(std::count(sleeps.begin(), sleeps.end(), DFUDevice::manifestationLookIntervalMs) *
                                 DFUDevice::manifestationLookIntervalMs);
                    EXPECT_GE(waitedMs, backAfterMs);
                    EXPECT_LT(waitedMs, backAfterMs + DFUDevice::manifestationLookIntervalMs + 1);
                    EXPECT_EQ(status.bState, eDfuManifestWaitReset);
                    EXPECT_TRUE(device.isOpen());
                    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
                    EXPECT_EQ(device.info().bcdDevice, SimulatedController::carriedImageRevision);
                } else {
                    EXPECT_EQ(status.bState, eDfuIdle);
                }

                // As the updater goes on: out of DFU mode, its wait, and a new look.
                EXPECT_TRUE(device.leaveDfuMode());
                device.close();
                waitForTheRestart();
                const auto paths = drivers.interfacePaths(dfuDriverInterfaceGuid);
                ASSERT_EQ(paths.size(), 1u);
                DFUDevice restarted;
                ASSERT_TRUE(restarted.openIfDfu({lowerCase(paths[0])}));
                EXPECT_EQ(restarted.interfaceProtocol, DFUDevice::eRuntimeMode);
                EXPECT_EQ(restarted.info().productId, q7ProductId);
                EXPECT_EQ(restarted.info().bcdDevice, SimulatedController::carriedImageRevision);
                EXPECT_EQ(controller.pollTimingViolations(), 0u);
            }
        }
    }
}

// The resets the host sends before the road's unit is back: none to a tolerant unit or one
// that detaches by itself, else one, and one more for the reset the unit ignores.
std::size_t resetsOf(const SIM::tManifestationRoad& road) {
    const bool tolerant = road.bmAttributes & SIM::DfuFunction::bitManifestationTolerant;
    const bool detaches = (road.bmAttributes & SIM::DfuFunction::bitWillDetach) && !(road.habits & SIM::eWaitsForReset);
    if (tolerant || detaches)
        return 0;
    return road.habits & SIM::eIgnoresFirstReset ? 2 : 1;
}

// Units as strict as DFU 1.1 allows in manifestation, each announcing how long it manifests:
// silent meanwhile, its write cut short by a reset that comes early, one with bitWillDetach
// that still waits for its reset, one that ignores its first reset. Every road ends with the
// image installed, at every announced time up to the ceiling, and beyond it every road that
// ends with a reset (a tolerant unit is asked at the ceiling, which a silent one does not
// answer); all run on one unit, which shows the revision of the image it was last sent.
TEST_F(DFUDownloadTest, EveryRoadHonoursTheAnnouncedManifestationTime) {
    const auto image = testImage(8 * 4096);
    controller.setCarriedImage(image.data(), image.size());
    for (const auto& road : SIM::manifestationRoads) {
        const bool tolerant = road.bmAttributes & SIM::DfuFunction::bitManifestationTolerant;
        for (const uint32_t announcedMs : {0u, 1000u, 3000u, DFUDevice::maxAnnouncedWaitMs, 90000u}) {
            if (tolerant && announcedMs > DFUDevice::maxAnnouncedWaitMs)
                continue;
            SCOPED_TRACE(std::string(road.name) + ", announces " + std::to_string(announcedMs) + " ms");
            controller.setDfuBehaviour({});
            changeBehaviour([&](auto& behaviour) { behaviour.manifestationMs = announcedMs; });
            setDescriptor(road.bmAttributes, 4096);
            setDfuFaults(SIM::strictInManifestation(road));
            openInDfuMode();
            clock.clearSleeps();

            const bool written = download(image);
            EXPECT_TRUE(written);
            EXPECT_EQ(controller.receivedImage(), image);
            EXPECT_EQ(controller.pollTimingViolations(), 0u);
            if (!written) {
                device.close();
                continue;
            }
            EXPECT_EQ(status.bStatus, eDfuStatusOk);
            EXPECT_GE(sleptMs(), announcedMs);
            if (tolerant) {
                EXPECT_EQ(status.bState, eDfuIdle);
                EXPECT_TRUE(device.leaveDfuMode());
                device.close();
                waitForTheRestart();
                ASSERT_TRUE(device.openIfDfu({dfuPath()}));
            } else {
                EXPECT_EQ(status.bState, eDfuManifestWaitReset);
                EXPECT_EQ(requestsOf(DfuDriverIoctl::Reset).size(), resetsOf(road));
            }
            EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
            EXPECT_EQ(device.info().bcdDevice, SimulatedController::carriedImageRevision);
            device.close();
        }
    }
}

// A unit that is not tolerant is reset once the manifestation time it announced is over,
// however long, and while it is still in DFU mode after a reset the driver accepted, again
// every wait. A reset before its time would cut its write short: it would come back early
// with the revision it was plugged in with.
TEST_F(DFUDownloadTest, UnitIsResetAfterItsAnnouncedTimeAndAgainUntilItIsBack) {
    struct Case {
        const char* name;
        uint8_t bmAttributes;
        uint8_t habits;  // SIM::eRoadHabit bits
        uint32_t announcedMs;
        uint32_t ignoredResets;
        std::size_t resets;
        uint32_t foundAfterMs;  // back 500 ms after the reset it takes
    };
    const Case cases[] = {
        {"announces 90 s", 0x01, SIM::eAsDescribed, 90000, 0, 1, 90500},
        {"bitWillDetach, waits for a reset, announces 90 s", 0x09, SIM::eWaitsForReset, 90000, 0, 1, 90500},
        {"announces 10 minutes", 0x01, SIM::eAsDescribed, 600000, 0, 1, 600500},
        {"ignores its first reset", 0x01, SIM::eAsDescribed, 0, 1, 2, 20500},
        {"announces 90 s, ignores its first reset", 0x01, SIM::eAsDescribed, 90000, 1, 2, 100500},
        {"bitWillDetach, waits for a reset, announces 90 s, ignores its first reset", 0x09, SIM::eWaitsForReset, 90000,
         1, 2, 100500},
        {"announces 3 s, ignores its first three resets", 0x01, SIM::eAsDescribed, 3000, 3, 4, 40500},
    };
    const auto image = testImage(4 * 4096);
    controller.setCarriedImage(image.data(), image.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setDfuBehaviour({});
        changeBehaviour([&](auto& behaviour) {
            behaviour.manifestationMs = c.announcedMs;
            behaviour.busyPollsPerBlock = 0;
        });
        setDescriptor(c.bmAttributes, 4096);
        SimulatedController::tDfuFaults faults;
        faults.silentWhileManifesting = true;
        faults.waitsForReset = c.habits & SIM::eWaitsForReset;
        faults.ignoredResets = c.ignoredResets;
        setDfuFaults(faults);
        openInDfuMode();
        clock.clearSleeps();

        EXPECT_TRUE(download(image));
        EXPECT_EQ(status.bStatus, eDfuStatusOk);
        EXPECT_EQ(status.bState, eDfuManifestWaitReset);
        EXPECT_EQ(clock.sleeps(), looks(c.foundAfterMs / DFUDevice::manifestationLookIntervalMs));
        EXPECT_EQ(requestsOf(DfuDriverIoctl::Reset).size(), c.resets);
        EXPECT_TRUE(device.isOpen());
        EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
        EXPECT_EQ(device.info().bcdDevice, SimulatedController::carriedImageRevision);
        EXPECT_EQ(controller.pollTimingViolations(), 0u);
        device.close();
    }
}

// A unit that never takes a reset is reset every wait from the end of its manifestation time
// until the bound, then given up.
TEST_F(DFUDownloadTest, UnitThatIgnoresEveryResetIsResetEveryWaitUntilTheBound) {
    // ⌊25 / 10⌋ + 2 waits of 10 s, a reset at the end of each.
    constexpr uint16_t detachTimeOut = 25;
    constexpr std::size_t waits = detachTimeOut / 10 + 2;
    changeBehaviour([](auto& behaviour) { behaviour.busyPollsPerBlock = 0; });
    setDescriptor(0x01, 4096, detachTimeOut);
    SimulatedController::tDfuFaults faults;
    faults.ignoredResets = 1000;
    setDfuFaults(faults);
    openInDfuMode();
    clock.clearSleeps();
    EXPECT_FALSE(download(testImage(4096)));
    EXPECT_EQ(status.bStatus, eDfuErrUnknown);
    EXPECT_EQ(clock.sleeps(), looks(waits * looksPerWait));
    EXPECT_EQ(requestsOf(DfuDriverIoctl::Reset).size(), waits);
    EXPECT_EQ(controller.mode(), SimulatedController::eModeDfu);
}

// A reset while the unit still writes, here the updater's after a stop, cuts the write
// short: the unit does not show the carried revision, although it ran it before.
TEST_F(DFUDownloadTest, ResetWithinTheManifestationTimeLeavesTheUnitWithoutTheNewRevision) {
    const auto image = testImage(4 * 4096);
    controller.setCarriedImage(image.data(), image.size());
    setDescriptor(0x01, 4096);
    openInDfuMode();
    ASSERT_TRUE(download(image));
    ASSERT_EQ(device.info().bcdDevice, SimulatedController::carriedImageRevision);
    device.close();

    controller.setMode(SimulatedController::eModeDfu);
    drivers.replug(controller);
    changeBehaviour([](auto& behaviour) { behaviour.manifestationMs = DFUDevice::maxAnnouncedWaitMs; });
    SimulatedController::tDfuFaults faults;
    faults.silentWhileManifesting = true;
    setDfuFaults(faults);
    openInDfuMode();
    device.setStopRequest([] { return true; });
    EXPECT_FALSE(download(image));
    device.setStopRequest(nullptr);
    ASSERT_TRUE(device.stoppedInManifestation());
    ASSERT_EQ(controller.dfuState(), eDfuManifest);
    ASSERT_TRUE(device.leaveDfuMode());
    device.close();
    waitForTheRestart();
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
    EXPECT_EQ(device.info().bcdDevice, SimulatedController::defaultIdentity().bcdDevice);
}

// A stop once the image is written ends the manifestation's wait within a check interval,
// with no request after it: the unit, still writing, gets neither a state question nor a
// reset.
TEST_F(DFUDownloadTest, StopDuringManifestationEndsTheWaitWithoutARequest) {
    constexpr uint32_t stopAfterMs = 5000;
    const auto image = testImage(4 * 4096);
    controller.setCarriedImage(image.data(), image.size());
    for (const auto& road : SIM::manifestationRoads) {
        SCOPED_TRACE(road.name);
        controller.setDfuBehaviour({});
        changeBehaviour([](auto& behaviour) { behaviour.manifestationMs = DFUDevice::maxAnnouncedWaitMs; });
        setDescriptor(road.bmAttributes, 4096);
        setDfuFaults(SIM::strictInManifestation(road));
        openInDfuMode();

        uint64_t firstAskedMs = 0;
        std::size_t requestsWhenStopped = 0;
        device.setStopRequest([&] {
            if (firstAskedMs == 0)
                firstAskedMs = clock.nowMs();
            if (clock.nowMs() - firstAskedMs < stopAfterMs)
                return false;
            if (requestsWhenStopped == 0)
                requestsWhenStopped = controller.requests().size();
            return true;
        });
        EXPECT_FALSE(download(image));
        device.setStopRequest(nullptr);

        EXPECT_TRUE(device.stoppedInManifestation());
        ASSERT_NE(firstAskedMs, 0u);
        EXPECT_LE(clock.nowMs() - firstAskedMs, stopAfterMs + DFUDevice::stopCheckIntervalMs);
        EXPECT_EQ(controller.requests().size(), requestsWhenStopped);
        EXPECT_TRUE(requestsOf(DfuDriverIoctl::Reset).empty());
        EXPECT_EQ(controller.receivedImage(), image);
        device.close();
    }
}

// A stop from the first moment of a manifestation as short as the maker's units' lets it end
// as it would.
TEST_F(DFUDownloadTest, StopDuringAShortManifestationLetsItEnd) {
    changeBehaviour([](auto& behaviour) { behaviour.manifestPolls = 1; });
    openInDfuMode();
    device.setStopRequest([] { return true; });
    const bool written = download(testImage(4 * 4096));
    device.setStopRequest(nullptr);
    EXPECT_TRUE(written);
    EXPECT_FALSE(device.stoppedInManifestation());
    EXPECT_EQ(status.bState, eDfuIdle);
    EXPECT_EQ(controller.dfuState(), eDfuIdle);
}

// Each wait ends with a look: a unit back within the last wait before the bound is found.
TEST_F(DFUDownloadTest, UnitBackWithinTheLastWaitIsFound) {
    struct Case {
        uint16_t wDetachTimeOut;
        uint32_t backAfterMs;
        bool found;
    };
    // ⌊wDetachTimeOut / 10⌋ + 2 waits of 10 s: 20 s for 0 and 9, 30 s for 10.
    const Case cases[] = {
        {0, 19500, true}, {0, 20000, true}, {0, 20500, false}, {9, 20000, true}, {10, 30000, true}, {10, 30500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wDetachTimeOut) + " s, back after " + std::to_string(c.backAfterMs) + " ms");
        changeBehaviour([&](auto& behaviour) {
            behaviour.reenumerationDelayMs = c.backAfterMs;
            behaviour.busyPollsPerBlock = 0;
        });
        setDescriptor(0x09, 4096, c.wDetachTimeOut);
        openInDfuMode();
        clock.clearSleeps();
        EXPECT_EQ(download(testImage(4096)), c.found);
        EXPECT_EQ(status.bStatus, c.found ? eDfuStatusOk : eDfuErrUnknown);
        if (!c.found) {
            const auto sleeps = clock.sleeps();
            EXPECT_EQ(std::accumulate(sleeps.begin(), sleeps.end(), 0u),
                      (c.wDetachTimeOut / 10 + 2) * DFUDevice::manifestationWaitMs);
        }
        device.close();
        controller.setMode(SimulatedController::eModeDfu);
        drivers.replug(controller);
    }
}

// The unit shows the revision of the image it was last sent, whatever it ran before: the
// carried one's after the intact image, the one it was plugged in with after a damaged one.
TEST_F(DFUDownloadTest, UnitShowsTheRevisionOfTheImageItWasLastSent) {
    const auto image = testImage(8192);
    controller.setCarriedImage(image.data(), image.size());
    auto damaged = image;
    damaged[5000] ^= 1;
    const uint16_t plugged = SimulatedController::defaultIdentity().bcdDevice;
    const struct {
        const char* name;
        const std::vector<uint8_t>* sent;
        uint16_t revision;
    } steps[] = {
        {"damaged", &damaged, plugged},
        {"intact", &image, SimulatedController::carriedImageRevision},
        {"damaged after intact", &damaged, plugged},
        {"intact again", &image, SimulatedController::carriedImageRevision},
    };
    for (const uint8_t bmAttributes : {0x05, 0x01}) {  // tolerant, waits for a reset
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(step.name) + ", bmAttributes " + std::to_string(bmAttributes));
            setDescriptor(bmAttributes, 4096);
            openInDfuMode();
            ASSERT_TRUE(download(*step.sent));
            ASSERT_TRUE(device.leaveDfuMode());  // Reset: back in runtime mode
            device.close();
            waitForTheRestart();
            ASSERT_TRUE(device.openIfDfu({dfuPath()}));
            EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
            EXPECT_EQ(device.info().bcdDevice, step.revision);
        }
    }
}

struct FaultCase {
    const char* name;
    SimulatedController::tDfuFaults faults;
    uint8_t bStatus;
    uint8_t bState;
    uint32_t minimumSleptMs;
};

SimulatedController::tDfuFaults faultsWith(void (*set)(SimulatedController::tDfuFaults&)) {
    SimulatedController::tDfuFaults faults;
    set(faults);
    return faults;
}

TEST_F(DFUDownloadTest, FaultsAtABlockFailTheDownloadAndSayWhy) {
    const FaultCase cases[] = {
        {"bad status", faultsWith([](auto& f) { f.badStatusAtBlock = 7, f.badStatus = 5; }), 5, eDfuError, 0},
        {"stall", faultsWith([](auto& f) { f.stallAtBlock = 7; }), eDfuErrUnknown, eDfuDownloadIdle, 0},
        {"vanishes", faultsWith([](auto& f) { f.vanishAtBlock = 7; }), eDfuErrUnknown, eDfuDownloadIdle, 0},
        {"stuck busy", faultsWith([](auto& f) { f.stuckBusy = true; }), eDfuErrUnknown, eDfuDownloadBusy,
         uint32_t(DFUDevice::maxBusyWaitMs)},
        // The answer itself says why: an unexpected state with status OK.
        {"unexpected state", faultsWith([](auto& f) { f.syncAtBlock = 7; }), eDfuStatusOk, eDfuDownloadSync, 0},
    };
    changeBehaviour([](auto& behaviour) {
        behaviour.pollTimeoutMs = 1000;
        behaviour.busyPollsPerBlock = 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setMode(SimulatedController::eModeDfu);
        drivers.replug(controller);
        setDfuFaults(c.faults);
        openInDfuMode();
        clock.clearSleeps();
        EXPECT_FALSE(download(testImage(16 * 4096)));
        EXPECT_EQ(status.bStatus, c.bStatus);
        EXPECT_EQ(status.bState, c.bState);
        EXPECT_GE(sleptMs(), c.minimumSleptMs);
        EXPECT_LE(sleptMs(), c.minimumSleptMs + 1000);

        // What the updater does next: DFU_ABORT, which a unit left in dfuERROR or in the
        // middle of a block refuses, then the reset, which brings it back in runtime mode.
        if (!drivers.interfacePaths(dfuDriverInterfaceGuid).empty()) {
            EXPECT_FALSE(device.abort());
            EXPECT_EQ(controller.dfuState(), eDfuError);
            EXPECT_TRUE(device.leaveDfuMode());
            EXPECT_EQ(controller.mode(), SimulatedController::eModeNormal);
        }
        setDfuFaults({});
    }
}

TEST_F(DFUDownloadTest, BlockThatTimesOutFailsAsUnknown) {
    changeFaults([](auto& faults) { faults.completionDelayMs = 2000; });
    EXPECT_FALSE(download(testImage(4096)));
    EXPECT_EQ(status.bStatus, eDfuErrUnknown);
    EXPECT_EQ(sentBlocks().size(), 1u);
    changeFaults([](auto& faults) { faults.completionDelayMs = 0; });
}

TEST_F(DFUDownloadTest, ShortStatusAnswerFailsTheBlockAsUnknown) {
    SimulatedController::tDfuFaults faults;
    faults.getStatusLength = 2;
    setDfuFaults(faults);
    EXPECT_FALSE(download(testImage(4096)));
    EXPECT_EQ(status.bStatus, eDfuErrUnknown);
    EXPECT_EQ(sentBlocks().size(), 1u);
}

TEST_F(DFUDownloadTest, UnknownStateAfterTheEmptyBlockFailsTheDownload) {
    SimulatedController::tDfuFaults faults;
    faults.getStateFails = true;
    setDfuFaults(faults);
    EXPECT_FALSE(download(testImage(4096)));
    EXPECT_EQ(status.bStatus, eDfuErrUnknown);
    EXPECT_EQ(requestsOf(DfuDriverIoctl::GetState).size(), 1u);
}

TEST_F(DFUDownloadTest, ErrorReportedInManifestSyncFailsWithTheDevicesStatus) {
    constexpr uint8_t errVerify = 7;
    SimulatedController::tDfuFaults faults;
    faults.manifestationStatus = errVerify;
    setDfuFaults(faults);
    EXPECT_FALSE(download(testImage(4096)));
    EXPECT_EQ(status.bStatus, errVerify);
    EXPECT_EQ(status.bState, eDfuError);
    const auto sleeps = clock.sleeps();  // the blocks' polls, but no manifestation wait
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), DFUDevice::tolerantManifestationWaitMs), 0);
}

TEST_F(DFUDownloadTest, BlockLongerThanItsDataAreaIsStalled) {
    setDescriptor(0x05, 0xFFFF);
    openInDfuMode();
    DFUDownloadBlock block;
    block.length = uint16_t(sizeof block.data + 1);
    EXPECT_FALSE(device.downloadBlock(block, status));
    EXPECT_EQ(controller.dfuState(), eDfuError);
}

TEST_F(DFUDownloadTest, TolerantDeviceThatFinishesAtTheLastQuestionSucceeds) {
    const auto questions = uint32_t(DFUDevice::maxManifestationWaitMs / DFUDevice::tolerantManifestationWaitMs);
    changeBehaviour([&](auto& behaviour) {
        behaviour.manifestPolls = questions - 1;  // dfuMANIFEST until the last question
        behaviour.busyPollsPerBlock = 0;
    });
    openInDfuMode();
    EXPECT_TRUE(download(testImage(4096)));
    EXPECT_EQ(status.bState, eDfuIdle);
    EXPECT_EQ(clock.sleeps().size(), questions);
}

TEST_F(DFUDownloadTest, AbortIsTakenOnlyInTheIdleStates) {
    struct Case {
        const char* name;
        void (*reach)(DFUDevice& device);
        bool accepted;
        uint8_t stateAfter;
    };
    const Case cases[] = {
        {"dfuIDLE", [](DFUDevice&) {}, true, eDfuIdle},
        {"dfuDNLOAD-IDLE",
         [](DFUDevice& d) {
             DFUStatus s;
             send(d, 0);
             d.getStatus(s);
         },
         true, eDfuIdle},
        {"dfuDNLOAD-SYNC", [](DFUDevice& d) { send(d, 0); }, false, eDfuError},
        {"dfuERROR", [](DFUDevice& d) { send(d, 5); }, false, eDfuError},
    };
    changeBehaviour([](auto& behaviour) { behaviour.busyPollsPerBlock = 0; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openInDfuMode();
        c.reach(device);
        EXPECT_EQ(device.abort(), c.accepted);
        EXPECT_EQ(controller.dfuState(), c.stateAfter);
    }
}

TEST_F(DFUDownloadTest, AbortDiscardsThePartialImage) {
    changeBehaviour([](auto& behaviour) { behaviour.busyPollsPerBlock = 0; });
    const auto image = testImage(8 * 4096);
    DFUDownloadBlock block;
    block.length = 4096;
    for (uint16_t number = 0; number < 3; ++number) {
        block.blockNumber = number;
        std::copy_n(image.begin() + number * 4096, 4096, block.data);
        ASSERT_TRUE(device.downloadBlock(block, status));
    }
    ASSERT_TRUE(device.abort());
    ASSERT_TRUE(download(image));
    EXPECT_EQ(controller.receivedImage(), image);
}

TEST_F(DFUDownloadTest, AResetAfterAFailedDownloadAllowsANewAttempt) {
    const auto image = testImage(8 * 4096);
    controller.setCarriedImage(image.data(), image.size());
    SimulatedController::tDfuFaults faults;
    faults.stallAtBlock = 3;
    setDfuFaults(faults);
    ASSERT_FALSE(download(image));
    EXPECT_FALSE(device.abort());  // in dfuERROR
    ASSERT_TRUE(device.leaveDfuMode());
    device.close();
    waitForTheRestart();

    setDfuFaults({});
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
    EXPECT_EQ(device.info().bcdDevice, 0x0012);
    ASSERT_TRUE(device.detach());
    ASSERT_TRUE(device.reconnectInDfuMode());
    ASSERT_TRUE(download(image));
    EXPECT_EQ(controller.receivedImage(), image);
}

TEST_F(DFUDownloadTest, FailedManifestationLeavesTheOldRevision) {
    const auto image = testImage(8192);
    controller.setCarriedImage(image.data(), image.size());
    SimulatedController::tDfuFaults faults;
    faults.manifestationStatus = 7;  // errVERIFY
    setDfuFaults(faults);
    openInDfuMode();
    ASSERT_FALSE(download(image));
    EXPECT_EQ(controller.receivedImage(), image);
    ASSERT_TRUE(device.leaveDfuMode());
    device.close();
    waitForTheRestart();
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    EXPECT_EQ(device.info().bcdDevice, 0x0012);
}

TEST_F(DFUDownloadTest, ManifestationThatNeverEndsFailsWithinItsBound) {
    struct Case {
        const char* name;
        uint8_t bmAttributes;
        uint16_t wDetachTimeOut;
        uint32_t manifestPolls;
        bool neverReturns;
        const char* returnSerial;
        std::size_t waits;
    };
    // wDetachTimeOut counts seconds: ⌊wDetachTimeOut / 10⌋ + 2 waits of 10 s, each made of
    // looks every half second.
    const auto waits = [](std::size_t count) { return count * looksPerWait; };
    const Case cases[] = {
        {"not tolerant, never back", 0x09, 25, 1, true, "", waits(4)},
        {"not tolerant, back as another unit", 0x09, 25, 1, false, "Q7Z9999999", waits(4)},
        {"not tolerant, never back, 1000", 0x09, 1000, 1, true, "", waits(102)},
        {"not tolerant, never back, 10000", 0x09, 10000, 1, true, "", waits(1002)},
        {"waits for a reset, never back, 1000", 0x01, 1000, 1, true, "", waits(102)},
        {"waits for a reset, never back, 10000", 0x01, 10000, 1, true, "", waits(1002)},
        {"tolerant, manifesting for ever", 0x05, 1000, 1000000, false, "",
         std::size_t(DFUDevice::maxManifestationWaitMs / 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setMode(SimulatedController::eModeDfu);
        drivers.replug(controller);
        setDescriptor(c.bmAttributes, 4096, c.wDetachTimeOut);
        changeBehaviour([&](auto& behaviour) {
            behaviour.manifestPolls = c.manifestPolls;
            behaviour.busyPollsPerBlock = 0;
        });
        SimulatedController::tDfuFaults faults;
        faults.neverReturns = c.neverReturns;
        faults.returnSerial = c.returnSerial;
        setDfuFaults(faults);
        openInDfuMode();
        clock.clearSleeps();
        EXPECT_FALSE(download(testImage(4096)));
        EXPECT_EQ(status.bStatus, eDfuErrUnknown);
        EXPECT_EQ(clock.sleeps().size(), c.waits);
        if (*c.returnSerial) {  // never reopened on another unit
            EXPECT_NE(device.info().serialNumber, c.returnSerial);
        }
        setDfuFaults({});
    }
}

}  // namespace
}  // namespace VM::VHL2::TEST
