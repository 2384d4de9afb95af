#pragma once
// The simulated controller of a windowed run of the simulated program: its behaviour chosen
// by Q7_SIMULATED_SCENARIO (the console driver's scenario names, default "success"), and
// what it went through printed when the program ends.

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <thread>

namespace VM {

class SimulatedScenario;

class SimulatedRun {
public:
    static constexpr const char* scenarioVariable = "Q7_SIMULATED_SCENARIO";
    // The program's exit code for a scenario name it does not know.
    static constexpr int unknownScenarioExitCode = 64;

    SimulatedRun();
    ~SimulatedRun();
    SimulatedRun(const SimulatedRun&) = delete;
    SimulatedRun& operator=(const SimulatedRun&) = delete;

    // Installs the simulated drivers with the scenario's controller; false for an unknown
    // scenario name (nothing is installed then).
    bool select();
    bool active() const { return m_scenario != nullptr; }
    const std::string& scenarioName() const { return m_name; }
    // What the controller received and how it was left.
    void report(std::ostream& out) const;

private:
    // Tells the scenario of a refused DETACH and of DFU mode entered, as they happen.
    void watchTheUnit();

    std::string m_name;
    std::unique_ptr<SimulatedScenario> m_scenario;
    std::atomic<bool> m_stopWatching{false};
    std::thread m_watcher;
};

}  // namespace VM
