#pragma once
// The ways a unit may end its manifestation under USB DFU 1.1, each as strict as the
// standard allows: silent while it manifests for its announced time, its write cut short by
// a reset that comes before that time is over. For the tests of the download and of the
// updater's road.

#include "vm/vhl2sim/SimulatedController.h"

#include <cstdint>

namespace VM::VHL2::SIM {

// What a road's unit does beyond what its bmAttributes say.
enum eRoadHabit : uint8_t {
    eAsDescribed = 0,
    eWaitsForReset = 1,      // with bitWillDetach, and still waiting for its reset
    eIgnoresFirstReset = 2,  // the first reset after its manifestation time never reaches it
};

struct tManifestationRoad {
    const char* name;
    uint8_t bmAttributes;
    uint8_t habits;  // eRoadHabit bits
};

inline constexpr tManifestationRoad manifestationRoads[] = {
    {"tolerant", 0x05, eAsDescribed},
    {"bitWillDetach, detaches by itself", 0x09, eAsDescribed},
    {"bitWillDetach, waits for a reset", 0x09, eWaitsForReset},
    {"waits for a reset", 0x01, eAsDescribed},
    {"waits for a reset, ignores the first", 0x01, eIgnoresFirstReset},
    {"bitWillDetach, waits for a reset, ignores the first", 0x09, eWaitsForReset | eIgnoresFirstReset},
};

// `faults` and the strictest manifestation the road allows.
inline SimulatedController::tDfuFaults strictInManifestation(const tManifestationRoad& road,
                                                             SimulatedController::tDfuFaults faults = {}) {
    faults.silentWhileManifesting = true;
    faults.ignoresResetWhileManifesting = false;
    faults.waitsForReset = road.habits & eWaitsForReset;
    faults.ignoredResets = road.habits & eIgnoresFirstReset ? 1 : 0;
    return faults;
}

}  // namespace VM::VHL2::SIM
