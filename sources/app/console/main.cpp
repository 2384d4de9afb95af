// Runs the road of one update against the simulated controller, without a window.
//   q7_update_driver [scenario]      (default: success)
//   q7_update_driver --check scenario
// Exit code: how the road ended (ConsoleUpdate::eEnd), 64 for a wrong command line or
// scenario; with --check 0 for a scenario it can run.

#include "OMQ7UpdaterUpgradeLogic.h"
#include "SimulatedScenario.h"
#include "ConsoleUpdate.h"

#include "vm/vhl2/Clock.h"
#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

// Kept apart from the eEnd values 0 to 6, so a usage error cannot be mistaken for an update
// result.
constexpr int usageExitCode = 64;

void printUsage(std::ostream& out) {
    out << "usage: q7_update_driver [scenario]\n       q7_update_driver --check scenario\nscenarios:\n";
    for (const auto& entry : VM::SimulatedScenario::entries())
        out << "  " << entry.name << ": " << entry.description << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    // --check counts only in exactly the form "--check NAME".
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    // Three or more arguments without --check is a usage error: the usage goes to stderr with 64.
    // "--help" or "-h" alone prints it to stdout with 0.
    if ((argc > 2 && !check) ||
        (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
        printUsage(argc > 2 ? std::cerr : std::cout);
        return argc > 2 ? usageExitCode : 0;
    }
    // The name is always the last argument, so "X" and "--check X" both select X.
    const std::string name = argc >= 2 ? argv[argc - 1] : "success";
    const std::string problem = VM::SimulatedScenario::problemWith(name);
    if (!problem.empty()) {
        std::cerr << problem << "\n";
        printUsage(std::cerr);
        return usageExitCode;
    }
    if (check)
        return 0;

    VM::VHL2::SIM::SimulatedDrivers drivers;
    VM::SimulatedScenario scenario(drivers);
    // problemWith has already accepted the name; a false here still ends with the usage code.
    if (!scenario.arrange(name, false))
        return usageExitCode;
    // Installed only after the unit is arranged, and reset at the end once logic and road have
    // been destroyed by the inner scope.
    VM::VHL2::setDeviceDriverApi(&drivers);

    int exitCode = 0;
    {
        VM::OMQ7UpdaterUpgradeLogic logic;
        VM::ConsoleUpdate road(logic, VM::VHL2::systemClock(), std::cout, {});
        // Connects ConsoleUpdate's three step points to the scenario's changes to the unit.
        road.setStepHook([&](VM::ConsoleUpdate::eStep step) { scenario.onStep(step); });
        std::cout << "scenario " << name << "\n";
        const VM::ConsoleUpdate::eEnd end = road.run();
        if (scenario.controller())
            std::cout << "simulated controller received the carried image byte for byte: "
                      << (scenario.receivedCarriedImage() ? "yes" : "no") << "\n";
        std::cout << "ended: " << VM::ConsoleUpdate::endText(end) << " (exit code " << int(end) << ")\n";
        // The eEnd value, 0 to 6, becomes the process exit code.
        exitCode = end;
    }
    VM::VHL2::setDeviceDriverApi(nullptr);
    return exitCode;
}
