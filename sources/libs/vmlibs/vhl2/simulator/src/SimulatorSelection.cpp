#include "vm/vhl2sim/SimulatorSelection.h"

#include "vm/vhl2sim/SimulatedDrivers.h"

#include <cstdlib>
#include <cstring>

namespace VM::VHL2::SIM {

bool selectDriversFromEnvironment() {
    const char* value = std::getenv(simulatedControllerVariable);
    if (!value || !*value || std::strcmp(value, "0") == 0)
        return false;
    // Lives until the process ends: devices may be open until static destruction.
    static SimulatedDrivers* drivers = [] {
        auto* created = new SimulatedDrivers;
        created->plugIn();
        return created;
    }();
    setDeviceDriverApi(drivers);
    return true;
}

}  // namespace VM::VHL2::SIM
