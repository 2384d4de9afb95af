#include "SimulatedControllerFixture.h"
#include "SimulatedScenario.h"
#include "ConsoleUpdate.h"

#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2sim/ManifestationRoads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <sstream>

namespace VM::TEST {
namespace {

using VHL2::SIM::SimulatedController;

class ConsoleUpdateTest : public SimulatedControllerTest {
protected:
    // Runs the road as the console driver does, with the waits on the fake clock.
    ConsoleUpdate::eEnd runRoad(const std::function<void(ConsoleUpdate::eStep)>& hook) {
        OMQ7UpdaterUpgradeLogic logic(fastOptions());
        // Polls cost no fake time: the worker's download reads the same clock, and a
        // poll loop that outruns it would make the download look stuck.
        ConsoleUpdate::tTiming timing;
        timing.pollIntervalMs = 0;
        ConsoleUpdate road(logic, clock, output, timing);
        road.setStepHook(hook);
        auto running = std::async(std::launch::async, [&] { return road.run(); });
        if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the road hangs:\n" << output.str();
            std::abort();  // the worker still holds the simulated drivers
        }
        const ConsoleUpdate::eEnd end = running.get();
        errorNumber = road.errorNumber();
        return end;
    }

    std::ostringstream output;
    int32_t errorNumber = 0;
};

struct ScenarioCase {
    const char* scenario;
    ConsoleUpdate::eEnd end;
    int32_t errorNumber;
    bool carriedImageReceived;
};

void PrintTo(const ScenarioCase& c, std::ostream* out) { *out << c.scenario; }

class ScenarioTest : public ConsoleUpdateTest, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(ScenarioTest, EndsAsThePageWould) {
    const ScenarioCase& c = GetParam();
    SimulatedScenario scenario(drivers);
    // Away for its usual time on each re-enumeration, on the fake clock.
    ASSERT_TRUE(scenario.arrange(c.scenario, false));
    if (scenario.controller())
        scenario.controller()->setClock(&clock);

    EXPECT_EQ(runRoad([&](ConsoleUpdate::eStep step) { scenario.onStep(step); }), c.end) << output.str();
    EXPECT_EQ(errorNumber, c.errorNumber);
    EXPECT_EQ(scenario.receivedCarriedImage(), c.carriedImageReceived);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioTest,
                         ::testing::Values(ScenarioCase{"success", ConsoleUpdate::eUpdated, 0, true},
                                           ScenarioCase{"no-controller", ConsoleUpdate::eNoController, 0, false},
                                           ScenarioCase{"detach-fails", ConsoleUpdate::eBootFailed, 0, false},
                                           ScenarioCase{"detach-fails-once", ConsoleUpdate::eUpdated, 0, true},
                                           ScenarioCase{"no-dfu-return", ConsoleUpdate::eBootFailed, 0, false},
                                           ScenarioCase{"block-fails", ConsoleUpdate::eDownloadFailed, -2, false},
                                           ScenarioCase{"block-fails=0", ConsoleUpdate::eDownloadFailed, -2, false},
                                           ScenarioCase{"block-fails=95", ConsoleUpdate::eDownloadFailed, -2, false},
                                           ScenarioCase{"not-back", ConsoleUpdate::eNotVerified, 1, true},
                                           ScenarioCase{"old-revision", ConsoleUpdate::eNotVerified, 1, true},
                                           ScenarioCase{"long-manifestation", ConsoleUpdate::eUpdated, 0, true},
                                           ScenarioCase{"up-to-date", ConsoleUpdate::eUpToDate, 0, false}));

TEST_F(ConsoleUpdateTest, SuccessRoadTakesTheWaitsOfTheRealOne) {
    SimulatedScenario scenario(drivers);
    ASSERT_TRUE(scenario.arrange("success", false));
    scenario.controller()->setClock(&clock);
    const uint64_t started = clock.nowMs();
    ASSERT_EQ(runRoad(nullptr), ConsoleUpdate::eUpdated);
    // 5 s after DETACH and 1 s of manifestation; the worker's own wait is not on this clock.
    EXPECT_GE(clock.nowMs() - started, 6000u);
    EXPECT_NE(output.str().find("updated and verified"), std::string::npos) << output.str();
}

// The one road on the system clock, as the console driver runs it: the 5 s after DETACH,
// the download with its manifestation, the worker's 5 s.
TEST_F(ConsoleUpdateTest, SuccessRoadAtRealTime) {
    SimulatedScenario scenario(drivers);
    ASSERT_TRUE(scenario.arrange("success", false));
    const auto started = std::chrono::steady_clock::now();
    ConsoleUpdate::eEnd end;
    {
        OMQ7UpdaterUpgradeLogic logic;
        ConsoleUpdate road(logic, VHL2::systemClock(), output, {});
        end = road.run();
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(end, ConsoleUpdate::eUpdated) << output.str();
    EXPECT_TRUE(scenario.receivedCarriedImage());
    EXPECT_GE(seconds, 10);
    EXPECT_LE(seconds, 60);
}

TEST(SimulatedScenario, RefusesUnknownNames) {
    VHL2::SIM::SimulatedDrivers drivers;
    // The image has 96 blocks of 4096 bytes: 0 to 95.
    for (const char* name :
         {"", "succes", "block-fails=", "block-fails=x", "block-fails=-1", "block-fails=96", "block-fails=99999"}) {
        SimulatedScenario scenario(drivers);
        EXPECT_FALSE(scenario.arrange(name, true)) << name;
        EXPECT_FALSE(SimulatedScenario::problemWith(name).empty()) << name;
    }
    EXPECT_EQ("\"block-fails=96\": the image has blocks 0 to 95", SimulatedScenario::problemWith("block-fails=96"));
    EXPECT_EQ("unknown scenario \"bogus\"", SimulatedScenario::problemWith("bogus"));
    for (const char* name : {"block-fails=0", "block-fails=95"}) {
        SimulatedScenario scenario(drivers);
        EXPECT_TRUE(scenario.arrange(name, true)) << name;
    }
}

// The page's road through every way a unit ends its manifestation, each unit as strict as
// DFU 1.1 allows (silent while it manifests, its write cut short by an early reset, a
// bitWillDetach unit that waits for its reset, one that ignores its first reset), announcing
// each manifestation time, past a minute too, and taking its time to come back: updated,
// never error -2, and sent nothing before its time.
TEST_F(ConsoleUpdateTest, EveryManifestationRoadEndsUpdated) {
    for (const auto& road : VHL2::SIM::manifestationRoads) {
        for (const uint32_t announcedMs : {0u, 1000u, 3000u, 60000u, 90000u}) {
            for (const uint32_t delayMs : {0u, 3000u}) {
                SCOPED_TRACE(std::string(road.name) + ", announces " + std::to_string(announcedMs) + " ms, away " +
                             std::to_string(delayMs) + " ms");
                VHL2::SIM::SimulatedDrivers roadDrivers;
                VHL2::DeviceDriverApi* outer = VHL2::setDeviceDriverApi(&roadDrivers);
                SimulatedController& unit = roadDrivers.plugIn();
                SimulatedController::tDfuBehaviour behaviour;
                behaviour.reenumerationDelayMs = delayMs;
                behaviour.manifestationMs = announcedMs;
                unit.setDfuBehaviour(behaviour);
                unit.setDfuDescriptor({road.bmAttributes, 1000, 4096});
                unit.setCarriedImage(firmwareImageData(), firmwareImageSize);
                unit.setClock(&clock);
                SimulatedController::tDfuFaults strict;
                strict.strictPollTiming = true;
                strict.strictBlockSequence = true;
                unit.setDfuFaults(VHL2::SIM::strictInManifestation(road, strict));

                output.str({});
                EXPECT_EQ(runRoad(nullptr), ConsoleUpdate::eUpdated) << output.str();
                EXPECT_EQ(errorNumber, 0);
                const auto image = unit.receivedImage();
                EXPECT_TRUE(image.size() == firmwareImageSize &&
                            std::equal(image.begin(), image.end(), firmwareImageData()));
                EXPECT_EQ(unit.pollTimingViolations(), 0u);
                VHL2::setDeviceDriverApi(outer);
            }
        }
    }
}

// The program's failure road after a download that fails while the unit may still write:
// error -2, its abort and reset sent, neither before the time the unit announced last.
TEST_F(ConsoleUpdateTest, FailureRoadSendsNothingBeforeTheAnnouncedTime) {
    struct Case {
        const char* name;
        uint8_t bmAttributes;
        SimulatedController::tDfuBehaviour behaviour;
        bool stuckBusy;
    };
    SimulatedController::tDfuBehaviour manifestsOnAndOn;
    manifestsOnAndOn.manifestationMs = 90000;
    manifestsOnAndOn.manifestPolls = 1000000;
    SimulatedController::tDfuBehaviour busyFiveMinutes;
    busyFiveMinutes.pollTimeoutMs = 5 * 60 * 1000;
    const Case cases[] = {
        {"tolerant, silent for the 90 s it announces, then manifests past the bound", 0x05, manifestsOnAndOn, false},
        {"busy for ever, announcing 5 minutes at each answer", 0x05, busyFiveMinutes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VHL2::SIM::SimulatedDrivers roadDrivers;
        VHL2::DeviceDriverApi* outer = VHL2::setDeviceDriverApi(&roadDrivers);
        SimulatedController& unit = roadDrivers.plugIn();
        unit.setDfuBehaviour(c.behaviour);
        unit.setDfuDescriptor({c.bmAttributes, 1000, 4096});
        unit.setCarriedImage(firmwareImageData(), firmwareImageSize);
        unit.setClock(&clock);
        SimulatedController::tDfuFaults strict;
        strict.strictPollTiming = true;
        strict.strictBlockSequence = true;
        strict.silentWhileManifesting = true;
        strict.stuckBusy = c.stuckBusy;
        unit.setDfuFaults(strict);

        output.str({});
        EXPECT_EQ(runRoad(nullptr), ConsoleUpdate::eDownloadFailed) << output.str();
        EXPECT_EQ(errorNumber, -2);
        std::size_t aborts = 0, resets = 0;
        for (const auto& request : unit.requests()) {
            aborts += request.code == DWORD(VHL2::DfuDriverIoctl::Abort);
            resets += request.code == DWORD(VHL2::DfuDriverIoctl::Reset);
        }
        EXPECT_EQ(aborts, 1u);
        EXPECT_EQ(resets, 1u);
        EXPECT_EQ(unit.pollTimingViolations(), 0u);
        VHL2::setDeviceDriverApi(outer);
    }
}

// After an update only the unit that was updated may answer for it.
TEST_F(ConsoleUpdateTest, AnotherUnitAfterTheUpdateIsNotASuccess) {
    SimulatedController& updated = plugIn();
    auto other = SimulatedController::defaultIdentity();
    other.serialNumber = "Q7A1000002";
    other.bcdDevice = 0x0020;

    const auto end = runRoad([&](ConsoleUpdate::eStep step) {
        if (step == ConsoleUpdate::eInDfuMode) {
            SimulatedController::tDfuFaults faults;
            faults.neverReturns = true;
            updated.setDfuFaults(faults);
        }
        if (step == ConsoleUpdate::eWorkerDone)
            plugIn(other);
    });
    EXPECT_EQ(end, ConsoleUpdate::eNotVerified) << output.str();
    EXPECT_EQ(errorNumber, 1);
}

TEST_F(ConsoleUpdateTest, UnitBackInDfuModeIsNotASuccess) {
    SimulatedController& unit = plugIn();
    const auto end = runRoad([&](ConsoleUpdate::eStep step) {
        if (step == ConsoleUpdate::eWorkerDone) {
            // Updated, but in DFU mode again when the page looks for it.
            unit.setMode(SimulatedController::eModeDfu);
            drivers.replug(unit);
        }
    });
    EXPECT_EQ(end, ConsoleUpdate::eNotVerified) << output.str();
    EXPECT_EQ(errorNumber, 1);
}

TEST_F(ConsoleUpdateTest, UnitBackUnderAnotherSerialNumberIsNotASuccess) {
    SimulatedController& unit = plugIn();
    const auto end = runRoad([&](ConsoleUpdate::eStep step) {
        if (step == ConsoleUpdate::eInDfuMode) {
            SimulatedController::tDfuFaults faults;
            faults.returnSerial = "Q7A1000002";
            unit.setDfuFaults(faults);
        }
    });
    EXPECT_EQ(end, ConsoleUpdate::eNotVerified) << output.str();
    EXPECT_EQ(errorNumber, 1);
}

}  // namespace
}  // namespace VM::TEST
