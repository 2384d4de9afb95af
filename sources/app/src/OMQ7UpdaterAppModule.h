#pragma once
// The updater's one application module: starts the four libraries, creates the upgrade
// logic, the model and the application, and takes them down again in reverse.

#include "vm/uia/AppModule.h"

namespace VM {

class FirmwareUpdaterModel;
class OMQ7UpdaterUpgradeLogic;

class OMQ7UpdaterAppModule : public UIA::AppModule {
public:
    OMQ7UpdaterAppModule() = default;
    ~OMQ7UpdaterAppModule() override;

    bool init() override;
    void exit(bool initResult) override;

    OMQ7UpdaterUpgradeLogic* logic() const { return m_logic; }
    FirmwareUpdaterModel* model() const { return m_model; }

private:
    // The worker writes its result into the page: it must end before the page goes.
    void stopLogic();

    OMQ7UpdaterUpgradeLogic* m_logic = nullptr;
    FirmwareUpdaterModel* m_model = nullptr;
};

}  // namespace VM
