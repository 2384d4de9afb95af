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
    // The image's first `count` blocks of 4096 bytes, each with its status polling, and
    // no more: the image is not ended.
    void sendBlocks(const std::vector<uint8_t>& image, uint16_t count) {
        DFUDownloadBlock block;
        block.length = 4096;
        for (uint16_t number = 0; number < count; ++number) {
            block.blockNumber = number;
            std::copy_n(image.begin() + number * 4096, 4096, block.data);
            ASSERT_TRUE(device.downloadBlock(block, status)) << "block " << number;
        }
    }
    uint32_t sleptMs() const {
        const std::vector<uint32_t> sleeps = clock.sleeps();
        return std::accumulate(sleeps.begin(), sleeps.end(), 0u);
    }

    DFUStatus status;
};

// One DFU_DNLOAD, 16 bytes unless said, without the status polling of downloadBlock; the
// driver's answer.
uint32_t send(DFUDevice& device, uint16_t number, uint16_t length = 16) {
    DFUDownloadBlock block;
    block.blockNumber = number;
    block.length = length;
    return win32Impl(device).ioctl(uint32_t(DfuDriverIoctl::Download), &block, uint32_t(sizeof block), nullptr, 0,
                                   nullptr, 0, nullptr);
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

// Past a minute too, up to the 24-bit field's 4.6 hours: a unit writing a block may stall
// every request until its time is over.
TEST_F(DFUDownloadTest, BusyDeviceIsPolledOnlyAfterItsPollTimeOutHoweverLong) {
    struct Case {
        uint32_t pollTimeoutMs;
        uint32_t sleepMs;
    };
    // Never without a pause, and never sooner than asked.
    const Case cases[] = {{0, 1},         {1, 1},         {300, 300},     {1000, 1000},        {5000, 5000},
                          {60000, 60000}, {60001, 60001}, {90000, 90000}, {0xFFFFFF, 0xFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollTimeoutMs);
        changeBehaviour([&](auto& behaviour) {
            behaviour.pollTimeoutMs = c.pollTimeoutMs;
            behaviour.busyPollsPerBlock = 2;
            behaviour.manifestPolls = 0;
        });
        openInDfuMode();
        clock.clearSleeps();
        const uint32_t earlyBefore = controller.pollTimingViolations();
        ASSERT_TRUE(download(testImage(3 * 4096)));
        // Three blocks with two busy answers each, then the tolerant manifestation's wait.
        std::vector<uint32_t> expected(7, c.sleepMs);
        expected.back() = DFUDevice::tolerantManifestationWaitMs;
        EXPECT_EQ(clock.sleeps(), expected);
        EXPECT_EQ(requestsOf(DfuDriverIoctl::GetStatus).size(), 3u * 3 + 2);
        EXPECT_EQ(controller.pollTimingViolations(), earlyBefore);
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

// A unit that announces a time in its dfuDNLOAD-IDLE answer may still be settling the
// block: the next block, or the empty one that ends the image, sent before that time is
// stalled; at the time it is taken.
TEST_F(DFUDownloadTest, StrictUnitStallsABlockBeforeTheTimeItsIdleAnswerAnnounced) {
    struct Case {
        const char* name;
        uint16_t nextLength;  // 0: the empty block
        uint32_t waitedMs;
        bool taken;
        uint8_t stateAfter;
    };
    constexpr uint32_t announcedMs = 500;
    const Case cases[] = {
        {"next block, a millisecond early", 16, announcedMs - 1, false, eDfuError},
        {"next block, at the time", 16, announcedMs, true, eDfuDownloadSync},
        {"empty block, a millisecond early", 0, announcedMs - 1, false, eDfuError},
        {"empty block, at the time", 0, announcedMs, true, eDfuManifestSync},
    };
    changeBehaviour([](auto& behaviour) {
        behaviour.busyPollsPerBlock = 0;
        behaviour.idlePollTimeoutMs = announcedMs;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openInDfuMode();
        const uint32_t earlyBefore = controller.pollTimingViolations();
        ASSERT_EQ(send(device, 0), 0u);
        ASSERT_TRUE(device.getStatus(status));
        ASSERT_EQ(status.bState, eDfuDownloadIdle);
        EXPECT_EQ(status.pollTimeoutMs(), announcedMs);
        clock.sleepMs(c.waitedMs);
        EXPECT_EQ(send(device, 1, c.nextLength) == 0, c.taken);
        EXPECT_EQ(controller.dfuState(), c.stateAfter);
        EXPECT_EQ(controller.pollTimingViolations() - earlyBefore, c.taken ? 0u : 1u);
    }
}

// The time a dfuDNLOAD-IDLE answer announces is waited for before the next block and before
// the empty block that ends the image, however long (the 24-bit field's maximum too), and
// not at all when it is 0; a busy answer's time and the idle one's are each waited in turn.
TEST_F(DFUDownloadTest, NextBlockAndTheEmptyBlockWaitForTheTimeTheIdleAnswerAnnounced) {
    struct Case {
        const char* name;
        uint32_t imageLength;
        uint32_t busyPollsPerBlock;
        uint32_t busyMs;
        uint32_t idleMs;
        std::vector<uint32_t> blockSleeps;  // before the manifestation's
    };
    constexpr uint32_t longest = 0xFFFFFF;
    const Case cases[] = {
        {"one block, announces 0: the empty block follows at once", 4096, 0, 0, 0, {}},
        {"one block, announces 3 ms: the empty block waits", 4096, 0, 0, 3, {3}},
        {"three blocks, announces 3 ms: each next block and the empty one wait", 3 * 4096, 0, 0, 3, {3, 3, 3}},
        {"a block and a remainder, announces 1 s", 4096 + 100, 0, 0, 1000, {1000, 1000}},
        {"two blocks, busy 5 ms, then announces 2 ms", 2 * 4096, 1, 5, 2, {5, 2, 5, 2}},
        {"two blocks, announces 90 s", 2 * 4096, 0, 0, 90000, {90000, 90000}},
        {"two blocks, announces the 24-bit maximum", 2 * 4096, 0, 0, longest, {longest, longest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setDfuBehaviour({});
        changeBehaviour([&](auto& behaviour) {
            behaviour.busyPollsPerBlock = c.busyPollsPerBlock;
            behaviour.pollTimeoutMs = c.busyMs;
            behaviour.idlePollTimeoutMs = c.idleMs;
        });
        openInDfuMode();
        clock.clearSleeps();
        const uint32_t earlyBefore = controller.pollTimingViolations();
        const auto image = testImage(c.imageLength);

        EXPECT_TRUE(download(image));
        EXPECT_EQ(status.bStatus, eDfuStatusOk);
        EXPECT_EQ(status.bState, eDfuIdle);
        EXPECT_EQ(controller.receivedImage(), image);
        EXPECT_EQ(controller.pollTimingViolations(), earlyBefore);
        // Then the tolerant unit's two manifestation questions, a second apart.
        std::vector<uint32_t> expected = c.blockSleeps;
        expected.insert(expected.end(), 2, DFUDevice::tolerantManifestationWaitMs);
        EXPECT_EQ(clock.sleeps(), expected);
    }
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
// image installed at every announced time, past a minute too, with nothing sent to the unit
// before that time; all run on one unit, which shows the revision of the image it was last
// sent.
TEST_F(DFUDownloadTest, EveryRoadHonoursTheAnnouncedManifestationTime) {
    const auto image = testImage(8 * 4096);
    controller.setCarriedImage(image.data(), image.size());
    for (const auto& road : SIM::manifestationRoads) {
        const bool tolerant = road.bmAttributes & SIM::DfuFunction::bitManifestationTolerant;
        for (const uint32_t announcedMs : {0u, 1000u, 3000u, 60000u, 90000u}) {
            SCOPED_TRACE(std::string(road.name) + ", announces " + std::to_string(announcedMs) + " ms");
            controller.setDfuBehaviour({});
            changeBehaviour([&](auto& behaviour) { behaviour.manifestationMs = announcedMs; });
            setDescriptor(road.bmAttributes, 4096);
            setDfuFaults(SIM::strictInManifestation(road));
            openInDfuMode();
            clock.clearSleeps();
            const uint32_t earlyBefore = controller.pollTimingViolations();

            const bool written = download(image);
            EXPECT_TRUE(written);
            EXPECT_EQ(controller.receivedImage(), image);
            EXPECT_EQ(controller.pollTimingViolations(), earlyBefore);
            if (!written) {
                device.close();
                continue;
            }
            EXPECT_EQ(status.bStatus, eDfuStatusOk);
            EXPECT_GE(sleptMs(), announcedMs);
            if (tolerant) {
                // A busy poll per block; its whole time, then a second for its one more
                // dfuMANIFEST answer.
                std::vector<uint32_t> expected(8, DFUDevice::minPollWaitMs);
                expected.push_back(std::max(announcedMs, DFUDevice::tolerantManifestationWaitMs));
                expected.push_back(DFUDevice::tolerantManifestationWaitMs);
                EXPECT_EQ(clock.sleeps(), expected);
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
// until the bound, which counts from there too, then given up; the updater's abort and reset
// that follow find its time over.
TEST_F(DFUDownloadTest, UnitThatIgnoresEveryResetIsResetEveryWaitUntilTheBound) {
    struct Case {
        const char* name;
        uint32_t announcedMs;
        std::size_t waitsBeforeResets;
    };
    // ⌊25 / 10⌋ + 2 waits of 10 s after the manifestation time, a reset at the end of each.
    constexpr uint16_t detachTimeOut = 25;
    constexpr std::size_t resetWaits = detachTimeOut / 10 + 2;
    const Case cases[] = {
        {"announces nothing", 0, 0},
        {"announces 90 s, longer than wDetachTimeOut", 90000, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setMode(SimulatedController::eModeDfu);
        drivers.replug(controller);
        changeBehaviour([&](auto& behaviour) {
            behaviour.busyPollsPerBlock = 0;
            behaviour.manifestationMs = c.announcedMs;
        });
        setDescriptor(0x01, 4096, detachTimeOut);
        SimulatedController::tDfuFaults faults;
        faults.silentWhileManifesting = true;
        faults.ignoredResets = 1000;
        setDfuFaults(faults);
        openInDfuMode();
        clock.clearSleeps();
        const uint32_t earlyBefore = controller.pollTimingViolations();
        EXPECT_FALSE(download(testImage(4096)));
        EXPECT_EQ(status.bStatus, eDfuErrUnknown);
        EXPECT_EQ(clock.sleeps(), looks((c.waitsBeforeResets + resetWaits) * looksPerWait));
        EXPECT_EQ(requestsOf(DfuDriverIoctl::Reset).size(), resetWaits);
        device.abort();
        device.leaveDfuMode();
        EXPECT_EQ(controller.pollTimingViolations(), earlyBefore);
        EXPECT_EQ(controller.mode(), SimulatedController::eModeDfu);
        setDfuFaults({});
    }
}

// A reset while the unit still writes, as the updater sent one after a stop before, cuts the
// write short: the unit does not show the carried revision, although it ran it before.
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
    changeBehaviour([](auto& behaviour) { behaviour.manifestationMs = 60000; });
    SimulatedController::tDfuFaults faults;
    faults.silentWhileManifesting = true;
    setDfuFaults(faults);
    openInDfuMode();
    device.setStopRequest([] { return true; });
    EXPECT_FALSE(download(image));
    device.setStopRequest(nullptr);
    ASSERT_TRUE(device.stoppedWhileWaiting());
    ASSERT_EQ(controller.dfuState(), eDfuManifest);
    // The library sends none within the time: the driver's request, as it was sent before.
    EXPECT_FALSE(device.leaveDfuMode());
    EXPECT_TRUE(requestsOf(DfuDriverIoctl::Reset).empty());
    ASSERT_EQ(win32Impl(device).ioctl(uint32_t(DfuDriverIoctl::Reset), nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              0u);
    EXPECT_EQ(controller.pollTimingViolations(), 1u);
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
        changeBehaviour([](auto& behaviour) { behaviour.manifestationMs = 60000; });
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

        EXPECT_TRUE(device.stoppedWhileWaiting());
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
    EXPECT_FALSE(device.stoppedWhileWaiting());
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

// A damaged image sent whole, then a reset in dfuMANIFEST-SYNC before the manifestation
// begins: nothing was written, and the unit shows the revision it showed before.
TEST_F(DFUDownloadTest, ResetBeforeTheManifestationBeginsLeavesTheRevisionShownBefore) {
    const auto image = testImage(8192);
    controller.setCarriedImage(image.data(), image.size());
    setDescriptor(0x05, 4096);
    openInDfuMode();
    ASSERT_TRUE(download(image));
    auto damaged = image;
    damaged[5000] ^= 1;
    sendBlocks(damaged, 2);
    DFUDownloadBlock block;
    block.blockNumber = 2;
    block.length = 0;
    auto& impl = win32Impl(device);
    ASSERT_EQ(
        impl.ioctl(uint32_t(DfuDriverIoctl::Download), &block, uint32_t(sizeof block), nullptr, 0, nullptr, 0, nullptr),
        0u);
    ASSERT_EQ(controller.dfuState(), eDfuManifestSync);
    ASSERT_TRUE(device.leaveDfuMode());
    device.close();
    waitForTheRestart();
    ASSERT_TRUE(device.openIfDfu({dfuPath()}));
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
    EXPECT_EQ(device.info().bcdDevice, SimulatedController::carriedImageRevision);
    EXPECT_EQ(controller.receivedImage(), damaged);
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

// A download that fails while the unit may still be writing: the updater's abort and reset
// wait for the time the unit announced last, so that neither reaches it early; a unit that
// stalls every request meanwhile counts each early one.
TEST_F(DFUDownloadTest, FailureRoadWaitsForTheAnnouncedTime) {
    struct Case {
        const char* name;
        uint8_t bmAttributes;
        SimulatedController::tDfuBehaviour behaviour;
        SimulatedController::tDfuFaults faults;
        std::vector<uint32_t> downloadSleeps;
        std::vector<uint32_t> failureRoadSleeps;
    };
    SimulatedController::tDfuBehaviour manifestsOnAndOn;
    manifestsOnAndOn.busyPollsPerBlock = 0;
    manifestsOnAndOn.manifestationMs = 90000;
    manifestsOnAndOn.manifestPolls = 1000000;
    SimulatedController::tDfuBehaviour busyFiveMinutes;
    busyFiveMinutes.pollTimeoutMs = 5 * 60 * 1000;
    std::vector<uint32_t> tolerantSleeps{90000};
    tolerantSleeps.insert(tolerantSleeps.end(),
                          DFUDevice::maxManifestationWaitMs / DFUDevice::tolerantManifestationWaitMs,
                          DFUDevice::tolerantManifestationWaitMs);
    const Case cases[] = {
        // Silent for its 90 s, then dfuMANIFEST past the bound: its time is over at the end.
        {"tolerant, announces 90 s, manifests past the bound",
         0x05,
         manifestsOnAndOn,
         faultsWith([](auto& f) { f.silentWhileManifesting = true; }),
         tolerantSleeps,
         {}},
        // Given up after two answers of five minutes, the third still running.
        {"busy for ever, announces 5 minutes at each answer",
         0x05,
         busyFiveMinutes,
         faultsWith([](auto& f) { f.stuckBusy = true; }),
         {300000, 300000},
         {300000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setMode(SimulatedController::eModeDfu);
        drivers.replug(controller);
        controller.setDfuBehaviour(c.behaviour);
        setDescriptor(c.bmAttributes, 4096);
        setDfuFaults(c.faults);
        openInDfuMode();
        clock.clearSleeps();
        const uint32_t earlyBefore = controller.pollTimingViolations();
        EXPECT_FALSE(download(testImage(4 * 4096)));
        EXPECT_EQ(status.bStatus, eDfuErrUnknown);
        EXPECT_EQ(clock.sleeps(), c.downloadSleeps);

        clock.clearSleeps();
        device.abort();  // refused: the unit is not idle
        EXPECT_TRUE(device.leaveDfuMode());
        EXPECT_EQ(clock.sleeps(), c.failureRoadSleeps);
        EXPECT_EQ(requestsOf(DfuDriverIoctl::Abort).size(), 1u);
        EXPECT_EQ(requestsOf(DfuDriverIoctl::Reset).size(), 1u);
        EXPECT_EQ(controller.pollTimingViolations(), earlyBefore);
        EXPECT_EQ(controller.mode(), SimulatedController::eModeNormal);
        device.close();
        setDfuFaults({});
    }
}

// A stop while the unit's announced time runs, in a block's wait or in the abort's after a
// failed download, ends the wait once its grace is over, and the unit gets nothing more.
TEST_F(DFUDownloadTest, StopDuringAWaitForTheUnitSendsItNothing) {
    struct Case {
        const char* name;
        bool stopInTheDownload;
    };
    const Case cases[] = {{"busy for 90 s", true}, {"abort after a failed download", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setMode(SimulatedController::eModeDfu);
        drivers.replug(controller);
        changeBehaviour([](auto& behaviour) { behaviour.pollTimeoutMs = 90000; });
        setDfuFaults(faultsWith([](auto& f) { f.stuckBusy = true; }));
        openInDfuMode();
        if (c.stopInTheDownload)
            device.setStopRequest([] { return true; });
        clock.clearSleeps();
        EXPECT_FALSE(download(testImage(4 * 4096)));
        if (c.stopInTheDownload) {
            EXPECT_TRUE(device.stoppedWhileWaiting());
        } else {
            EXPECT_FALSE(device.stoppedWhileWaiting());
            device.setStopRequest([] { return true; });
        }
        clock.clearSleeps();
        const std::size_t requestsBefore = controller.requests().size();
        EXPECT_FALSE(device.abort());
        EXPECT_FALSE(device.leaveDfuMode());
        device.setStopRequest(nullptr);

        EXPECT_TRUE(device.stoppedWhileWaiting());
        EXPECT_EQ(controller.requests().size(), requestsBefore);
        // In the download the grace has run; the abort's wait has its own.
        const std::vector<uint32_t> graceSlices(DFUDevice::stopGraceMs / DFUDevice::stopCheckIntervalMs,
                                                DFUDevice::stopCheckIntervalMs);
        EXPECT_EQ(clock.sleeps(), c.stopInTheDownload ? std::vector<uint32_t>{} : graceSlices);
        EXPECT_EQ(controller.dfuState(), eDfuDownloadBusy);
        device.close();
        setDfuFaults({});
    }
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
    sendBlocks(image, 3);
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
