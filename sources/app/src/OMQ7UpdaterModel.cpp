/*
 * Fills the model with the updater's texts and binds each callback to the logic by pointer, so the
 * logic is never copied. The placeholders pass on the caller's arguments: the result to
 * startUpdate, the four out parameters to getInfo and the window to onWindow.
 */
#include "OMQ7UpdaterModel.h"

#include "OMQ7UpdaterUpgradeLogic.h"

#include <boost/bind/bind.hpp>

namespace VM {

std::unique_ptr<FirmwareUpdaterModel> makeOMQ7UpdaterModel(OMQ7UpdaterUpgradeLogic& logic) {
    using namespace boost::placeholders;
    using Logic = OMQ7UpdaterUpgradeLogic;
    return std::make_unique<FirmwareUpdaterModel>(
        "Orvex Marvolt Q7", "OMQ7", "OMQ7", "OMQ7 Updater", "ORVEX MARVOLT Q7 UPDATER", "\u00A9 2022", "1.2.0 (R286)",
        "Device access and DFU download: the Q7 updater team", "Window layer and widget toolkit: the Q7 updater team",
        "Update page and its look: the Q7 updater team", "Simulated controller and tests: the Q7 updater team", "",
        "OMQ7Updater-PROJECT_GUID", boost::bind(&Logic::scan, &logic), boost::bind(&Logic::enterDfu, &logic),
        boost::bind(&Logic::findDfu, &logic), boost::bind(&Logic::startUpdate, &logic, _1),
        boost::bind(&Logic::getInfo, &logic, _1, _2, _3, _4), boost::bind(&Logic::inProgress, &logic),
        boost::bind(&Logic::onWindow, &logic, _1), boost::bind(&Logic::stop, &logic));
}

}  // namespace VM
