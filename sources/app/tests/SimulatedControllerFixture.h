#pragma once
// Simulated drivers installed for one test, a clock whose waits cost no real time, and
// upgrade logic options that use it.

#include "FirmwareImage.h"
#include "OMQ7UpdaterUpgradeLogic.h"

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2sim/FakeClock.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace VM::TEST {

class SimulatedControllerTest : public ::testing::Test {
protected:
    SimulatedControllerTest() { previous = VHL2::setDeviceDriverApi(&drivers); }
    ~SimulatedControllerTest() override { VHL2::setDeviceDriverApi(previous); }

    // A unit that knows the carried image, away on each re-enumeration for the simulator's
    // default time on the clock the logic's device waits on.
    VHL2::SIM::SimulatedController& plugIn(
        const VHL2::SIM::SimulatedController::tIdentity& identity = VHL2::SIM::SimulatedController::defaultIdentity()) {
        VHL2::SIM::SimulatedController& unit = drivers.plugIn(identity);
        unit.setCarriedImage(firmwareImageData(), firmwareImageSize);
        // Strict, on the clock the logic's device waits on.
        unit.setClock(&clock);
        VHL2::SIM::SimulatedController::tDfuFaults faults;
        faults.strictPollTiming = true;
        faults.strictBlockSequence = true;
        unit.setDfuFaults(faults);
        return unit;
    }

    OMQ7UpdaterUpgradeLogic::tOptions fastOptions() {
        OMQ7UpdaterUpgradeLogic::tOptions options;
        options.settleTime = std::chrono::milliseconds(0);
        options.deviceClock = &clock;
        return options;
    }

    // Real time, bounded: for what another thread does.
    template <class Condition>
    static bool eventually(Condition condition) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    VHL2::SIM::SimulatedDrivers drivers;
    VHL2::SIM::FakeClock clock;
    VHL2::DeviceDriverApi* previous = nullptr;
};

}  // namespace VM::TEST
