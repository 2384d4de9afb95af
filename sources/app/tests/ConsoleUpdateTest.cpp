#include "SimulatedControllerFixture.h"
#include "SimulatedScenario.h"
#include "UpdateRoad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <sstream>

namespace VM::TEST {
namespace {

using VHL2::SIM::SimulatedController;

class UpdateRoadTest : public SimulatedControllerTest {
protected:
    // Runs the road as the console driver does, with the waits on the fake clock.
    UpdateRoad::eEnd runRoad(const std::function<void(UpdateRoad::eStep)>& hook)
    {
        OMQ7UpdaterUpgradeLogic logic(fastOptions());
        // Polls cost no fake time: the worker's download reads the same clock, and a
        // poll loop that outruns it would make the download look stuck.
        UpdateRoad::tTiming timing;
        timing.pollIntervalMs = 0;
        UpdateRoad road(logic, clock, output, timing);
        road.setStepHook(hook);
        auto running = std::async(std::launch::async, [&] { return road.run(); });
        if (running.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            ADD_FAILURE() << "the road hangs:\n" << output.str();
            std::abort();  // the worker still holds the simulated drivers
        }
        const UpdateRoad::eEnd end = running.get();
        errorNumber = road.errorNumber();
        return end;
    }

    std::ostringstream output;
    int32_t errorNumber = 0;
};

struct ScenarioCase {
    const char* scenario;
    UpdateRoad::eEnd end;
    int32_t errorNumber;
    bool carriedImageReceived;
};

void PrintTo(const ScenarioCase& c, std::ostream* out)
{
    *out << c.scenario;
}

class ScenarioTest : public UpdateRoadTest, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(ScenarioTest, EndsAsThePageWould)
{
    const ScenarioCase& c = GetParam();
    SimulatedScenario scenario(drivers);
    ASSERT_TRUE(scenario.arrange(c.scenario, true));
    if (scenario.controller())
        scenario.controller()->setClock(&clock);

    EXPECT_EQ(runRoad([&](UpdateRoad::eStep step) { scenario.onStep(step); }), c.end)
        << output.str();
    EXPECT_EQ(errorNumber, c.errorNumber);
    EXPECT_EQ(scenario.receivedCarriedImage(), c.carriedImageReceived);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ScenarioTest,
    ::testing::Values(ScenarioCase{"success", UpdateRoad::eUpdated, 0, true},
                      ScenarioCase{"no-controller", UpdateRoad::eNoController, 0, false},
                      ScenarioCase{"detach-fails", UpdateRoad::eBootFailed, 0, false},
                      ScenarioCase{"no-dfu-return", UpdateRoad::eBootFailed, 0, false},
                      ScenarioCase{"block-fails", UpdateRoad::eDownloadFailed, -2, false},
                      ScenarioCase{"block-fails=0", UpdateRoad::eDownloadFailed, -2, false},
                      ScenarioCase{"block-fails=95", UpdateRoad::eDownloadFailed, -2, false},
                      ScenarioCase{"not-back", UpdateRoad::eNotVerified, 1, true},
                      ScenarioCase{"old-revision", UpdateRoad::eNotVerified, 1, true},
                      ScenarioCase{"up-to-date", UpdateRoad::eUpToDate, 0, false}));

TEST_F(UpdateRoadTest, SuccessRoadTakesTheWaitsOfTheRealOne)
{
    SimulatedScenario scenario(drivers);
    ASSERT_TRUE(scenario.arrange("success", true));
    scenario.controller()->setClock(&clock);
    const uint64_t started = clock.nowMs();
    ASSERT_EQ(runRoad(nullptr), UpdateRoad::eUpdated);
    // 5 s after DETACH and 1 s of manifestation; the worker's own wait is not on this clock.
    EXPECT_GE(clock.nowMs() - started, 6000u);
    EXPECT_NE(output.str().find("verified revision 0.2.0"), std::string::npos) << output.str();
}

// The one road on the system clock, as the console driver runs it: the 5 s after DETACH,
// the download with its manifestation, the worker's 5 s.
TEST_F(UpdateRoadTest, SuccessRoadAtRealTime)
{
    SimulatedScenario scenario(drivers);
    ASSERT_TRUE(scenario.arrange("success", false));
    const auto started = std::chrono::steady_clock::now();
    UpdateRoad::eEnd end;
    {
        OMQ7UpdaterUpgradeLogic logic;
        UpdateRoad road(logic, VHL2::systemClock(), output, {});
        end = road.run();
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    EXPECT_EQ(end, UpdateRoad::eUpdated) << output.str();
    EXPECT_TRUE(scenario.receivedCarriedImage());
    EXPECT_GE(seconds, 10);
    EXPECT_LE(seconds, 60);
}

TEST(SimulatedScenario, RefusesUnknownNames)
{
    VHL2::SIM::SimulatedDrivers drivers;
    // The image has 96 blocks of 4096 bytes: 0 to 95.
    for (const char* name : {"", "succes", "block-fails=", "block-fails=x", "block-fails=-1",
                             "block-fails=96", "block-fails=99999"}) {
        SimulatedScenario scenario(drivers);
        EXPECT_FALSE(scenario.arrange(name, true)) << name;
    }
    for (const char* name : {"block-fails=0", "block-fails=95"}) {
        SimulatedScenario scenario(drivers);
        EXPECT_TRUE(scenario.arrange(name, true)) << name;
    }
}

// After an update only the unit that was updated may answer for it.
TEST_F(UpdateRoadTest, AnotherUnitAfterTheUpdateIsNotASuccess)
{
    SimulatedController& updated = plugIn();
    auto other = SimulatedController::defaultIdentity();
    other.serialNumber = "Q7A1000002";
    other.bcdDevice = 0x0020;

    const auto end = runRoad([&](UpdateRoad::eStep step) {
        if (step == UpdateRoad::eInDfuMode) {
            SimulatedController::tDfuFaults faults;
            faults.neverReturns = true;
            updated.setDfuFaults(faults);
        }
        if (step == UpdateRoad::eWorkerDone)
            plugIn(other);
    });
    EXPECT_EQ(end, UpdateRoad::eNotVerified) << output.str();
    EXPECT_EQ(errorNumber, 1);
}

TEST_F(UpdateRoadTest, UnitBackInDfuModeIsNotASuccess)
{
    SimulatedController& unit = plugIn();
    const auto end = runRoad([&](UpdateRoad::eStep step) {
        if (step == UpdateRoad::eWorkerDone) {
            // Updated, but in DFU mode again when the page looks for it.
            unit.setMode(SimulatedController::eModeDfu);
            drivers.replug(unit);
        }
    });
    EXPECT_EQ(end, UpdateRoad::eNotVerified) << output.str();
    EXPECT_EQ(errorNumber, 1);
}

TEST_F(UpdateRoadTest, UnitBackUnderAnotherSerialNumberIsNotASuccess)
{
    SimulatedController& unit = plugIn();
    const auto end = runRoad([&](UpdateRoad::eStep step) {
        if (step == UpdateRoad::eInDfuMode) {
            SimulatedController::tDfuFaults faults;
            faults.returnSerial = "Q7A1000002";
            unit.setDfuFaults(faults);
        }
    });
    EXPECT_EQ(end, UpdateRoad::eNotVerified) << output.str();
    EXPECT_EQ(errorNumber, 1);
}

}  // namespace
}  // namespace VM::TEST
