// Runs the road of one update against the simulated controller, without a window.
//   q7_update_driver [scenario]      (default: success)
// Exit code: how the road ended (UpdateRoad::eEnd), 64 for a wrong command line.

#include "OMQ7UpdaterUpgradeLogic.h"
#include "SimulatedScenario.h"
#include "UpdateRoad.h"

#include "vm/vhl2/Clock.h"
#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int usageExitCode = 64;

void printUsage(std::ostream& out)
{
    out << "usage: q7_update_driver [scenario]\nscenarios:\n";
    for (const auto& entry : VM::SimulatedScenario::entries())
        out << "  " << entry.name << ": " << entry.description << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 ||
                                   std::strcmp(argv[1], "-h") == 0))) {
        printUsage(argc > 2 ? std::cerr : std::cout);
        return argc > 2 ? usageExitCode : 0;
    }
    const std::string name = argc == 2 ? argv[1] : "success";

    VM::VHL2::SIM::SimulatedDrivers drivers;
    VM::SimulatedScenario scenario(drivers);
    if (!scenario.arrange(name, false)) {
        std::cerr << "unknown scenario \"" << name << "\"\n";
        printUsage(std::cerr);
        return usageExitCode;
    }
    VM::VHL2::setDeviceDriverApi(&drivers);

    int exitCode = 0;
    {
        VM::OMQ7UpdaterUpgradeLogic logic;
        VM::UpdateRoad road(logic, VM::VHL2::systemClock(), std::cout, {});
        road.setStepHook([&](VM::UpdateRoad::eStep step) { scenario.onStep(step); });
        std::cout << "scenario " << name << "\n";
        const VM::UpdateRoad::eEnd end = road.run();
        if (scenario.controller())
            std::cout << "simulated controller received the carried image byte for byte: "
                      << (scenario.receivedCarriedImage() ? "yes" : "no") << "\n";
        std::cout << "ended: " << VM::UpdateRoad::endText(end) << " (exit code " << int(end)
                  << ")\n";
        exitCode = end;
    }
    VM::VHL2::setDeviceDriverApi(nullptr);
    return exitCode;
}
