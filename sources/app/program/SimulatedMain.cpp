// The updater against the simulated controller, for trying it out and for its walks: the
// same module and window as the shipping program, with the simulated drivers installed
// before it starts and what the controller went through printed at its end.

#include "OMQ7UpdaterAppModule.h"
#include "SimulatedRun.h"
#include "SimulatedScenario.h"

#include "vm/uia/AppModule.h"

#include <windows.h>

#include <iostream>

namespace {

VM::OMQ7UpdaterAppModule s_module;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    VM::SimulatedRun simulated;
    if (!simulated.select()) {
        std::cerr << VM::SimulatedScenario::problemWith(simulated.scenarioName()) << "\n";
        return VM::SimulatedRun::unknownScenarioExitCode;
    }
    VM::UIA::runApplicationModule();
    simulated.report(std::cout);
    std::cout.flush();
    return 0;
}
