/*
 * init starts the GP, UIA and VWL libraries, then creates the upgrade logic, the model bound to it
 * and the application. exit stops the worker, releases the application, deletes the model and then
 * the logic, and ends the libraries in reverse.
 */
#include "OMQ7UpdaterAppModule.h"

#include "FirmwareUpdaterApp.h"
#include "FirmwareUpdaterModel.h"
#include "OMQ7UpdaterModel.h"
#include "OMQ7UpdaterUpgradeLogic.h"

#include "vm/gp/Init.h"
#include "vm/uia/Init.h"
#include "vm/vwl/Library.h"

namespace VM {

namespace {

// Four characters packed into one word, the first in the high byte.
constexpr std::uint32_t applicationCode =
    std::uint32_t('V') << 24 | std::uint32_t('M') << 16 | std::uint32_t('Q') << 8 | std::uint32_t('7');
constexpr const char* displayName = "ORVEX MARVOLT Q7 UPDATER";

}  // namespace

OMQ7UpdaterAppModule::~OMQ7UpdaterAppModule() {
    stopLogic();
    delete m_model;
    m_model = nullptr;
    delete m_logic;
    m_logic = nullptr;
}

bool OMQ7UpdaterAppModule::init() {
    GP::init(applicationCode, displayName);
    UIA::init();
    VWL::init_vwl();
    VWL::setSkinFolderEnabled(true);

    // A repeated init first stops and deletes what an earlier one made.
    stopLogic();
    delete m_model;
    m_model = nullptr;
    delete m_logic;
    m_logic = new OMQ7UpdaterUpgradeLogic;
    m_model = makeOMQ7UpdaterModel(*m_logic).release();

    return setApplication(new FirmwareUpdaterApp(m_model));
}

void OMQ7UpdaterAppModule::exit(bool) {
    // Before the application: the page that holds the worker's result goes with it.
    stopLogic();
    releaseApplication();

    FirmwareUpdaterModel* model = m_model;
    // Nulling before deleting leaves a later destructor call nothing to stop or delete twice.
    m_model = nullptr;
    delete model;
    OMQ7UpdaterUpgradeLogic* logic = m_logic;
    m_logic = nullptr;
    delete logic;

    VWL::exit_vwl();
    UIA::exit();
    GP::exit();
}

void OMQ7UpdaterAppModule::stopLogic() {
    if (m_logic)
        m_logic->shutdown();
}

}  // namespace VM
