#pragma once
// What the simulated controller does on the road of one update, selected by name.

#include "ConsoleUpdate.h"

#include "vm/vhl2sim/SimulatedController.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <string>
#include <vector>

namespace VM {

class SimulatedScenario {
public:
    struct tEntry {
        const char* name;
        const char* description;
    };
    // Every scenario; "block-fails" also takes a block number, "block-fails=K".
    static const std::vector<tEntry>& entries();
    // What is wrong with a scenario name, for a person; empty for a name arrange takes.
    static std::string problemWith(const std::string& name);

    explicit SimulatedScenario(VHL2::SIM::SimulatedDrivers& drivers);

    // Plugs the controller in as the scenario wants it; false for an unknown name.
    // `instantReenumeration` brings the unit back at once after a mode change, for runs
    // whose waits do not take real time.
    bool arrange(const std::string& name, bool instantReenumeration);
    // Changes the unit between steps; hand it to ConsoleUpdate::setStepHook.
    void onStep(ConsoleUpdate::eStep step);

    // A DETACH reached the unit and was refused (a windowed run watches for it).
    bool detachRefused() const;

    // Null when the scenario has no controller.
    VHL2::SIM::SimulatedController* controller() const { return unit; }
    // Whether the controller's last completed download is the carried image, byte for byte.
    bool receivedCarriedImage() const;

private:
    VHL2::SIM::SimulatedDrivers& drivers;
    VHL2::SIM::SimulatedController* unit = nullptr;
    bool vanishAfterDfuEntered = false;
    // Power-cycled once DETACH was refused, as the boot-failed view asks: it then takes it.
    bool powerCycledAfterRefusal = false;
};

}  // namespace VM
