#pragma once
// One update without a window: the page's road (UpdateRoad) walked as a user who clicks
// UPDATE, and RETRY once if DFU mode was not entered, would walk it, the worker polled once
// per tick, each step printed with its time since the start.

#include "OMQ7UpdaterUpgradeLogic.h"

#include "vm/vhl2/Clock.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace VM {

class ConsoleUpdate {
public:
    // How the road ended; also the console program's exit code.
    enum eEnd : int {
        eUpdated = 0,   // back with the carried revision
        eUpToDate = 1,  // nothing to do
        eNoController = 2,
        eBootFailed = 3,      // DFU mode not entered
        eNotStarted = 4,      // error -1: not open in DFU mode when the update was to start
        eDownloadFailed = 5,  // error -2
        eNotVerified = 6,     // error 1: not back, or back with another revision
    };

    // Where a simulation may change the unit: once DFU mode is entered (before the worker
    // starts), once the worker has stored its result (before the rescan), and in the
    // boot-failed view (before RETRY).
    enum eStep { eInDfuMode, eWorkerDone, eBootFailedView };

    struct tTiming {
        uint32_t pollIntervalMs = 40;  // the page's tick
    };

    ConsoleUpdate(OMQ7UpdaterUpgradeLogic& logic, VHL2::Clock& clock, std::ostream& out, tTiming timing);

    // Called after each step that was reached; lets a simulation change the unit between steps.
    void setStepHook(std::function<void(eStep)> hook) { stepHook = std::move(hook); }

    eEnd run();
    // The number the page's error message shows (-1, -2 or 1); 0 without an error.
    int32_t errorNumber() const { return error; }

    static const char* endText(eEnd end);

private:
    void print(const std::string& line);
    void reached(eStep step);

    OMQ7UpdaterUpgradeLogic& logic;
    VHL2::Clock& clock;
    std::ostream& out;
    tTiming timing;
    std::function<void(eStep)> stepHook;
    uint64_t startMs = 0;
    int32_t error = 0;
};

}  // namespace VM
