#pragma once
// The product's texts and the upgrade operations, handed from the module to the
// application and the page. The user interface sees only callbacks, never the logic's
// type; the logic is owned elsewhere and outlives every user of these callbacks.

#include "UpdateResult.h"

#include "vm/vhl2/USBDeviceInfo.h"

#include <boost/function.hpp>

#include <string>

namespace VM::UIA {
class StandaloneWindow;
}
namespace VM::VWL {
template <class WindowClass>
class Window;
}

namespace VM {

class FirmwareUpdaterModel {
public:
    using tScan = boost::function<bool()>;
    using tEnterDfu = boost::function<bool()>;
    using tFindDfu = boost::function<bool()>;
    using tStartUpdate = boost::function<bool(UpdateResult&)>;
    using tGetInfo = boost::function<void(VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest,
                                          bool& updateAvailable)>;
    using tInProgress = boost::function<bool()>;
    using tOnWindow = boost::function<void(VWL::Window<UIA::StandaloneWindow>*)>;
    using tStop = boost::function<void()>;

    // The window title is a copy of appName; the version is replaced by the program
    // file's own version text when that can be read.
    FirmwareUpdaterModel(std::string productName, std::string productCode, std::string productCode2,
                         std::string appName, std::string appTitle, std::string legalNotice, std::string version,
                         std::string contributor1, std::string contributor2, std::string contributor3,
                         std::string contributor4, std::string contributor5, std::string projectGuid, tScan scan,
                         tEnterDfu enterDfu, tFindDfu findDfu, tStartUpdate startUpdate, tGetInfo getInfo,
                         tInProgress inProgress, tOnWindow onWindow, tStop stop);
    FirmwareUpdaterModel(const FirmwareUpdaterModel&) = delete;
    FirmwareUpdaterModel& operator=(const FirmwareUpdaterModel&) = delete;

    // Read directly; nothing changes after construction.
    const std::string productName;
    const std::string productCode;
    const std::string productCode2;
    const std::string appName;
    const std::string appTitle;
    const std::string legalNotice;
    const std::string version;
    const std::string contributor1;
    const std::string contributor2;
    const std::string contributor3;
    const std::string contributor4;
    const std::string contributor5;
    const std::string windowTitle;
    const std::string projectGuid;
    const tScan scan;
    const tEnterDfu enterDfu;
    const tFindDfu findDfu;
    const tStartUpdate startUpdate;
    const tGetInfo getInfo;
    const tInProgress inProgress;
    const tOnWindow onWindow;
    const tStop stop;
};

}  // namespace VM
