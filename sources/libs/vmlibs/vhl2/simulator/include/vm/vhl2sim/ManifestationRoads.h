#pragma once
// The ways a unit may end its manifestation under USB DFU 1.1, each as strict as the
// standard allows: silent while it manifests for its announced time, deaf to a reset that
// comes before that time is over. For the tests of the download and of the updater's road.

#include "vm/vhl2sim/SimulatedController.h"

#include <cstdint>

namespace VM::VHL2::SIM {

struct tManifestationRoad {
    const char* name;
    uint8_t bmAttributes;
    bool waitsForReset;  // with bitWillDetach, and still waiting for its reset
};

inline constexpr tManifestationRoad manifestationRoads[] = {
    {"tolerant", 0x05, false},
    {"bitWillDetach, detaches by itself", 0x09, false},
    {"bitWillDetach, waits for a reset", 0x09, true},
    {"waits for a reset", 0x01, false},
};

// `faults` and the strictest manifestation the road allows.
inline SimulatedController::tDfuFaults strictInManifestation(const tManifestationRoad& road,
                                                             SimulatedController::tDfuFaults faults = {}) {
    faults.silentWhileManifesting = true;
    faults.ignoresResetWhileManifesting = true;
    faults.waitsForReset = road.waitsForReset;
    return faults;
}

}  // namespace VM::VHL2::SIM
