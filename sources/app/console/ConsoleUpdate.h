#pragma once
// The road of one update without a window, driven as the wizard page drives it: scan,
// revisions, DFU mode, the worker polled once per tick, the rescan and the revision check.
// Each step is printed with its time since the start.

#include "OMQ7UpdaterUpgradeLogic.h"

#include "vm/vhl2/Clock.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace VM {

class UpdateRoad {
public:
    // How the road ended; also the console program's exit code.
    enum eEnd : int {
        eUpdated = 0,        // back with the carried revision
        eUpToDate = 1,       // nothing to do
        eNoController = 2,
        eBootFailed = 3,     // DFU mode not entered
        eNotStarted = 4,     // error -1: not open in DFU mode when the update was to start
        eDownloadFailed = 5, // error -2
        eNotVerified = 6,    // error 1: not back, or back with another revision
    };

    // Where a simulation may change the unit: once DFU mode is entered (before the worker
    // starts), and once the worker has stored its result (before the rescan).
    enum eStep { eInDfuMode, eWorkerDone };

    struct tTiming {
        uint32_t pollIntervalMs = 40;  // the page's tick
        uint32_t rescanWaitMs = 5000;  // before the second look after an update
    };

    UpdateRoad(OMQ7UpdaterUpgradeLogic& logic, VHL2::Clock& clock, std::ostream& out,
               tTiming timing);

    // Called after each step that was reached; lets a simulation change the unit between steps.
    void setStepHook(std::function<void(eStep)> hook) { stepHook = std::move(hook); }

    eEnd run();
    // The number the page's error message shows (-1, -2 or 1); 0 without an error.
    int32_t errorNumber() const { return error; }

    static const char* endText(eEnd end);

private:
    void print(const std::string& line);
    void reached(eStep step);
    eEnd fail(eEnd end, int32_t number);
    bool rescanAfterUpdate();

    OMQ7UpdaterUpgradeLogic& logic;
    VHL2::Clock& clock;
    std::ostream& out;
    tTiming timing;
    std::function<void(eStep)> stepHook;
    uint64_t startMs = 0;
    int32_t error = 0;
};

}  // namespace VM
