#pragma once
// Installs simulated drivers with one controller for the length of a test.

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceGuids.h"
#include "vm/vhl2sim/DeviceIdText.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <gtest/gtest.h>

#include <string>

namespace VM::VHL2::TEST {

using SIM::lowerCase;

class SimulatedDriversTest : public ::testing::Test {
protected:
    SimulatedDriversTest() : controller(drivers.plugIn()) { previous = setDeviceDriverApi(&drivers); }
    ~SimulatedDriversTest() override { setDeviceDriverApi(previous); }

    // The controller's interface path of a class, lower-cased as the finder reports it.
    std::wstring pathOf(const GUID& interfaceClass) {
        const auto paths = drivers.interfacePaths(interfaceClass);
        EXPECT_EQ(paths.size(), 1u);
        return paths.empty() ? std::wstring() : lowerCase(paths.front());
    }
    std::wstring dfuPath() { return pathOf(dfuDriverInterfaceGuid); }

    template <class Change>
    void changeFaults(Change change) {
        auto faults = controller.faults();
        change(faults);
        controller.setFaults(faults);
    }

    SIM::SimulatedDrivers drivers;
    SIM::SimulatedController& controller;
    DeviceDriverApi* previous = nullptr;
};

}  // namespace VM::VHL2::TEST
