/*
 * Walks one UpdateRoad from its first scan to a final state, as a console user would. run installs
 * a sleep hook and a listener that print every state, device and text line, each with the seconds
 * since the start. It then starts the road with callbacks that forward to the upgrade logic,
 * presses UPDATE and at most one RETRY, and polls the worker's result until it leaves running. The
 * step hook fires at three points so a simulation can change the unit in between. The final road
 * state, or else the last error number, decides the eEnd.
 */
#include "ConsoleUpdate.h"

#include "UpdateResult.h"
#include "UpdateRoad.h"

#include <boost/format.hpp>

#include <chrono>
#include <ostream>

namespace VM {

namespace {

// What each state the road enters says; by the road's state number.
const char* const stateTexts[] = {
    "connect prompt: no controller yet",        "already up to date",   "update available", "updating",
    "failed to boot into firmware update mode", "updated and verified", "update error",
};

}  // namespace

ConsoleUpdate::ConsoleUpdate(OMQ7UpdaterUpgradeLogic& logic, VHL2::Clock& clock, std::ostream& out, tTiming timing)
    : logic(logic), clock(clock), out(out), timing(timing) {}

// Every enumerator returns inside the switch, so "?" is reached only for a value outside eEnd.
const char* ConsoleUpdate::endText(eEnd end) {
    switch (end) {
    case eUpdated:
        return "updated and verified";
    case eUpToDate:
        return "already up to date";
    case eNoController:
        return "no controller found";
    case eBootFailed:
        return "failed to boot into firmware update mode";
    case eNotStarted:
        return "update not started: the device was not open in DFU mode";
    case eDownloadFailed:
        return "the download failed";
    case eNotVerified:
        return "the controller did not come back with the carried revision";
    }
    return "?";
}

void ConsoleUpdate::print(const std::string& line) {
    // startMs is set at the top of run. For example, 1234 ms later a line prints as "[  1.234 s]
    // …", padded to seven characters by %7.3f.
    const double seconds = double(clock.nowMs() - startMs) / 1000.0;
    out << boost::format("[%7.3f s] %s") % seconds % line << std::endl;
}

void ConsoleUpdate::reached(eStep step) {
    if (stepHook)
        stepHook(step);
}

ConsoleUpdate::eEnd ConsoleUpdate::run() {
    startMs = clock.nowMs();
    // Cleared so a second run does not inherit the previous run's number.
    error = 0;

    UpdateRoad road;
    // Waits that the road asks for between rescans are announced first. They then pass through the
    // injected clock rather than sleeping the thread directly.
    road.setSleep([this](std::chrono::milliseconds wait) {
        print((boost::format("not back yet; looking again in %d ms") % wait.count()).str());
        clock.sleepMs(uint32_t(wait.count()));
    });
    // The three handlers are state changes, device details and free text. Updating and UpdateError
    // get their own wording. Any other state indexes stateTexts by its number, so those states
    // must fall within its seven entries.
    road.setListener({[this](UpdateRoad::State state, int32_t number) {
                          if (state == UpdateRoad::Updating) {
                              print("in DFU mode; starting the worker");
                              reached(eInDfuMode);
                          } else if (state == UpdateRoad::UpdateError) {
                              print((boost::format("error %d") % number).str());
                          } else {
                              print(stateTexts[state]);
                          }
                          // Overwritten on every state change, so at the end it holds the number
                          // that came with the last state.
                          error = number;
                      },
                      [this](const UpdateRoad::tDevice& device) {
                          print((boost::format("serial number %s, installed %s, carried %s%s") % device.serialNumber %
                                 device.installed % device.newest %
                                 (device.updateAvailable ? ", update available" : ""))
                                    .str());
                      },
                      [this](const std::string& line) { print(line); }});

    print("scanning for the controller");
    road.start({[this] { return logic.scan(); }, [this] { return logic.enterDfu(); },
                [this] { return logic.findDfu(); }, [this](UpdateResult& result) { return logic.startUpdate(result); },
                [this](VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest, bool& updateAvailable) {
                    logic.getInfo(info, installed, newest, updateAvailable);
                }});
    // Only UpdateAvailable needs a click. A road that ended at UpToDate or ConnectPrompt falls
    // straight through to the switch.
    if (road.state() == UpdateRoad::UpdateAvailable) {
        print("UPDATE: entering DFU mode");
        road.step();
    }
    // Reached when UPDATE failed to boot the unit into DFU mode. This gives exactly one RETRY; if
    // it fails too, the state stays BootFailed and run returns eBootFailed.
    if (road.state() == UpdateRoad::BootFailed) {
        reached(eBootFailedView);
        print("RETRY: looking for the unit in DFU mode, then entering it again");
        road.step();
    }
    if (road.state() == UpdateRoad::Updating) {
        // Polls the worker's stored result at the page's tick, 40 ms by default.
        while (road.result().load() == UpdateResult::running)
            clock.sleepMs(timing.pollIntervalMs);
        print((boost::format("worker result %d; scanning for the restarted controller") % road.result().load()).str());
        reached(eWorkerDone);
        // Hands control back to the road after the worker has finished, for the rescan the line
        // above announces.
        road.poll();
    }

    switch (road.state()) {
    case UpdateRoad::UpdateSucceeded:
        return eUpdated;
    case UpdateRoad::UpToDate:
        return eUpToDate;
    case UpdateRoad::ConnectPrompt:
        return eNoController;
    case UpdateRoad::BootFailed:
        return eBootFailed;
    default:
        break;
    }
    // The error number picks among the failing ends. For example, -1 (notInDfuMode) gives
    // eNotStarted, -2 gives eDownloadFailed, and 1 gives eNotVerified. A zero here also yields
    // eNotVerified.
    if (error == UpdateResult::notInDfuMode)
        return eNotStarted;
    return error < 0 ? eDownloadFailed : eNotVerified;
}

}  // namespace VM
