#pragma once
// The one switch between the maker's real drivers and the simulated controller.

namespace VM::VHL2::SIM {

// The environment variable that selects the simulated controller (any value but empty
// or "0").
constexpr const char* simulatedControllerVariable = "Q7_SIMULATED_CONTROLLER";

// When the variable asks for it, installs simulated drivers with one controller for the
// rest of the process and returns true; otherwise leaves the system's drivers in place.
bool selectDriversFromEnvironment();

}  // namespace VM::VHL2::SIM
