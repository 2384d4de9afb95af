#include "UpdateRoad.h"

#include "UpdateResult.h"

#include <boost/format.hpp>

#include <ostream>

namespace VM {

UpdateRoad::UpdateRoad(OMQ7UpdaterUpgradeLogic& logic, VHL2::Clock& clock, std::ostream& out,
                       tTiming timing)
    : logic(logic), clock(clock), out(out), timing(timing)
{
}

const char* UpdateRoad::endText(eEnd end)
{
    switch (end) {
    case eUpdated: return "updated and verified";
    case eUpToDate: return "already up to date";
    case eNoController: return "no controller found";
    case eBootFailed: return "failed to boot into firmware update mode";
    case eNotStarted: return "update not started: the device was not open in DFU mode";
    case eDownloadFailed: return "the download failed";
    case eNotVerified: return "the controller did not come back with the carried revision";
    }
    return "?";
}

void UpdateRoad::print(const std::string& line)
{
    const double seconds = double(clock.nowMs() - startMs) / 1000.0;
    out << boost::format("[%7.3f s] %s") % seconds % line << std::endl;
}

void UpdateRoad::reached(eStep step)
{
    if (stepHook)
        stepHook(step);
}

UpdateRoad::eEnd UpdateRoad::fail(eEnd end, int32_t number)
{
    error = number;
    if (number != 0)
        print((boost::format("error %d: %s") % number % endText(end)).str());
    else
        print(endText(end));
    return end;
}

UpdateRoad::eEnd UpdateRoad::run()
{
    startMs = clock.nowMs();
    error = 0;

    print("scanning for the controller");
    if (!logic.scan())
        return fail(eNoController, 0);
    VHL2::USBDeviceInfo info;
    std::string installed, newest;
    bool updateAvailable = false;
    logic.getInfo(info, installed, newest, updateAvailable);
    print((boost::format("found serial number %s, installed %s, carried %s%s") %
           info.serialNumber % installed % newest %
           (updateAvailable ? ", update available" : ""))
              .str());
    if (!updateAvailable) {
        print(endText(eUpToDate));
        return eUpToDate;
    }

    print("entering DFU mode");
    if (!logic.enterDfu())
        return fail(eBootFailed, 0);
    print("in DFU mode");
    reached(eInDfuMode);

    UpdateResult result;
    if (!logic.startUpdate(result))
        return fail(eNotStarted, result.load());
    print("download running on the worker");

    int32_t outcome = UpdateResult::running;
    while ((outcome = result.load()) == UpdateResult::running)
        clock.sleepMs(timing.pollIntervalMs);
    print((boost::format("worker result %d") % outcome).str());
    reached(eWorkerDone);
    if (outcome == UpdateResult::notInDfuMode)
        return fail(eNotStarted, outcome);
    if (outcome < 0)
        return fail(eDownloadFailed, outcome);

    if (!rescanAfterUpdate())
        return fail(eNotVerified, 1);
    logic.getInfo(info, installed, newest, updateAvailable);
    print((boost::format("back: serial number %s, installed %s") % info.serialNumber % installed)
              .str());
    if (installed != newest)
        return fail(eNotVerified, 1);
    print((boost::format("verified revision %s: %s") % installed % endText(eUpdated)).str());
    return eUpdated;
}

bool UpdateRoad::rescanAfterUpdate()
{
    print("scanning for the restarted controller");
    if (logic.scan())
        return true;
    print((boost::format("not back yet; looking again in %d ms") % timing.rescanWaitMs).str());
    clock.sleepMs(timing.rescanWaitMs);
    return logic.scan();
}

}  // namespace VM
