// The updater's entry: the one application module and the run function that drives it.
// With Q7_SIMULATED_CONTROLLER set, the simulated controller stands in for the real one.

#include "OMQ7UpdaterAppModule.h"
#include "SimulatedRun.h"

#include "vm/uia/AppModule.h"

#include <windows.h>

#include <iostream>

namespace {

VM::OMQ7UpdaterAppModule s_module;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    VM::SimulatedRun simulated;
    if (!simulated.select()) {
        std::cerr << "unknown simulated scenario \"" << simulated.scenarioName() << "\"\n";
        return 64;
    }
    VM::UIA::runApplicationModule();
    simulated.report(std::cout);
    std::cout.flush();
    return 0;
}
