/*
 * Chooses the simulated controller's scenario from the environment and installs the simulated
 * drivers once that scenario is arranged. When a controller is plugged in, a watcher thread checks
 * it every 10 ms and tells the scenario of a refused DETACH and of the entry into DFU mode. The
 * destructor raises the stop flag and joins the watcher, and report prints how the controller was
 * left.
 */
#include "SimulatedRun.h"

#include "FirmwareRevision.h"
#include "SimulatedScenario.h"

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <chrono>
#include <cstdlib>
#include <ostream>

namespace VM {

namespace {

using VHL2::SIM::SimulatedController;

// An unset variable reads as an empty string, so callers only need to test its first character.
const char* environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

SimulatedRun::SimulatedRun() = default;

SimulatedRun::~SimulatedRun() {
    m_stopWatching = true;
    if (m_watcher.joinable())
        m_watcher.join();
}

bool SimulatedRun::select() {
    const char* name = environment(scenarioVariable);
    m_name = *name ? name : "success";

    // Lives until the process ends: devices may be open until static destruction.
    static auto* drivers = new VHL2::SIM::SimulatedDrivers;
    auto scenario = std::make_unique<SimulatedScenario>(*drivers);
    // On failure m_scenario stays null: no drivers are installed, no watcher starts and report
    // prints nothing.
    if (!scenario->arrange(m_name, false))
        return false;
    m_scenario = std::move(scenario);
    VHL2::setDeviceDriverApi(drivers);
    if (m_scenario->controller())
        m_watcher = std::thread([this] { watchTheUnit(); });
    return true;
}

void SimulatedRun::watchTheUnit() {
    // The page gives the unit 5 s in DFU mode before the download, and a boot-failed view
    // waits for a click: ample for a 10 ms look.
    SimulatedController& unit = *m_scenario->controller();
    bool refusalSeen = false;
    while (!m_stopWatching) {
        if (!refusalSeen && m_scenario->detachRefused()) {
            refusalSeen = true;
            m_scenario->onStep(ConsoleUpdate::eBootFailedView);
        }
        // Returning here ends the watcher, so DFU mode is reported at most once; refusalSeen does
        // the same for the boot-failed view.
        if (unit.mode() == SimulatedController::eModeDfu) {
            m_scenario->onStep(ConsoleUpdate::eInDfuMode);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SimulatedRun::report(std::ostream& out) const {
    if (!m_scenario)
        return;
    out << "simulated controller (scenario " << m_name << "): ";
    const SimulatedController* unit = m_scenario->controller();
    if (!unit) {
        out << "none plugged in\n";
        return;
    }
    const bool dfu = unit->mode() == SimulatedController::eModeDfu;
    out << "received the carried image byte for byte: " << (m_scenario->receivedCarriedImage() ? "yes" : "no")
        << "; left in " << (dfu ? "DFU" : "normal") << " mode, DFU state " << int(unit->dfuState()) << ", revision "
        << revisionText(unit->identity().bcdDevice) << "\n";
}

}  // namespace VM
