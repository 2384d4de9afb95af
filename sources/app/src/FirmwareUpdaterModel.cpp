/*
 * Builds the model by moving each text and callback into its const member. Two values are derived:
 * the version and the window title.
 */
#include "FirmwareUpdaterModel.h"

#include "vm/uia/AppModule.h"

#include <utility>

namespace VM {
namespace {

// Returns the program file's own version text when it can be read for the running module, and the
// given fallback otherwise.
std::string programVersionOr(std::string fallback) {
    std::string fileVersion;
    if (UIA::fileVersionString(UIA::AppModule::instance(), fileVersion))
        return fileVersion;
    return fallback;
}

}  // namespace

// windowTitle copies this->appName, the member, not the parameter, which has been moved from. This
// works because appName is declared before windowTitle and so is already initialized, whatever
// order the initializer list shows.
FirmwareUpdaterModel::FirmwareUpdaterModel(std::string productName, std::string productCode, std::string productCode2,
                                           std::string appName, std::string appTitle, std::string legalNotice,
                                           std::string version, std::string contributor1, std::string contributor2,
                                           std::string contributor3, std::string contributor4, std::string contributor5,
                                           std::string projectGuid, tScan scan, tEnterDfu enterDfu, tFindDfu findDfu,
                                           tStartUpdate startUpdate, tGetInfo getInfo, tInProgress inProgress,
                                           tOnWindow onWindow, tStop stop)
    : productName(std::move(productName)), productCode(std::move(productCode)), productCode2(std::move(productCode2)),
      appName(std::move(appName)), appTitle(std::move(appTitle)), legalNotice(std::move(legalNotice)),
      version(programVersionOr(std::move(version))), contributor1(std::move(contributor1)),
      contributor2(std::move(contributor2)), contributor3(std::move(contributor3)),
      contributor4(std::move(contributor4)), contributor5(std::move(contributor5)), windowTitle(this->appName),
      projectGuid(std::move(projectGuid)), scan(std::move(scan)), enterDfu(std::move(enterDfu)),
      findDfu(std::move(findDfu)), startUpdate(std::move(startUpdate)), getInfo(std::move(getInfo)),
      inProgress(std::move(inProgress)), onWindow(std::move(onWindow)), stop(std::move(stop)) {}

}  // namespace VM
