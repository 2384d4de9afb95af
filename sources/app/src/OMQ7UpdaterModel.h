#pragma once
// The updater's own texts with callbacks bound to its upgrade logic.

#include "FirmwareUpdaterModel.h"

#include <memory>

namespace VM {

class OMQ7UpdaterUpgradeLogic;

// The logic must outlive the model and everything that copied its callbacks.
std::unique_ptr<FirmwareUpdaterModel> makeOMQ7UpdaterModel(OMQ7UpdaterUpgradeLogic& logic);

}  // namespace VM
