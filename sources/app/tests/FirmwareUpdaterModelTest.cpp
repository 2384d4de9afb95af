// The updater's model: its texts, the version from the program's own version block, and
// callbacks that reach the upgrade logic.

#include "FirmwareUpdaterModel.h"
#include "OMQ7UpdaterModel.h"
#include "OMQ7UpdaterUpgradeLogic.h"
#include "SimulatedControllerFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace VM::TEST {
namespace {

// Each test runs with the fixture's simulated drivers installed and no unit plugged in until it
// calls plugIn.
class FirmwareUpdaterModelTest : public SimulatedControllerTest {};

TEST_F(FirmwareUpdaterModelTest, TheUpdatersTextsTheWindowTitleAndTheVersionFromTheResource) {
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    std::unique_ptr<FirmwareUpdaterModel> model = makeOMQ7UpdaterModel(logic);
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"Orvex Marvolt Q7", model->productName},
        {"OMQ7", model->productCode},
        {"OMQ7", model->productCode2},
        {"OMQ7 Updater", model->appName},
        {"ORVEX MARVOLT Q7 UPDATER", model->appTitle},
        {"OMQ7 Updater", model->windowTitle},
        {"OMQ7Updater-PROJECT_GUID", model->projectGuid},
        // This program carries the updater's version block: two blanks.
        {"1.2.0  (R286)", model->version},
        {"", model->contributor5},
    };
    for (const auto& [expected, actual] : texts)
        EXPECT_EQ(expected, actual);
    // The legal notice is checked for one fragment only, not for its full wording.
    EXPECT_NE(std::string::npos, model->legalNotice.find("2022"));
    // The four contributor lines must be set, while contributor5 is expected empty above.
    for (const std::string* line :
         {&model->contributor1, &model->contributor2, &model->contributor3, &model->contributor4})
        EXPECT_FALSE(line->empty());
}

TEST_F(FirmwareUpdaterModelTest, TheWindowTitleIsACopyOfTheAppNameWhateverTheVersionArgument) {
    // The version argument is "9.9 (given)", yet the model reports its own version block's text.
    // The window title copies the app name.
    FirmwareUpdaterModel model("P", "C", "C2", "Some Tool", "SOME TOOL", "(c)", "9.9 (given)", "a", "b", "c", "d", "",
                               "guid", {}, {}, {}, {}, {}, {}, {}, {});
    EXPECT_EQ("Some Tool", model.windowTitle);
    EXPECT_EQ("1.2.0  (R286)", model.version);
    // No scan callback was given, so the model's scan member stays empty.
    EXPECT_TRUE(model.scan.empty());
}

TEST_F(FirmwareUpdaterModelTest, CallbacksReachTheLogicWithoutAndWithAController) {
    OMQ7UpdaterUpgradeLogic logic(fastOptions());
    std::unique_ptr<FirmwareUpdaterModel> model = makeOMQ7UpdaterModel(logic);

    // With no unit plugged in, scan fails. getInfo then leaves installed untouched, zeroes
    // bcdDevice (7 becomes 0) and offers no update. Newest is still the carried 0.2.0.
    EXPECT_FALSE(model->scan());
    VHL2::USBDeviceInfo info;
    info.bcdDevice = 7;
    std::string installed = "unchanged", newest;
    bool available = true;
    model->getInfo(info, installed, newest, available);
    EXPECT_EQ("0.2.0", newest);
    EXPECT_EQ("unchanged", installed);
    EXPECT_EQ(0, info.bcdDevice);
    EXPECT_FALSE(available);

    auto identity = VHL2::SIM::SimulatedController::defaultIdentity();
    // 0x001F reads as 0.1.15, below the carried 0x0020, so getInfo reports an update as available.
    identity.bcdDevice = 0x001F;
    identity.serialNumber = "Q7-MODEL-1";
    plugIn(identity);
    EXPECT_TRUE(model->scan());
    model->getInfo(info, installed, newest, available);
    EXPECT_EQ("0.1.15", installed);
    EXPECT_EQ("Q7-MODEL-1", info.serialNumber);
    EXPECT_TRUE(available);

    // Open in normal mode: no worker starts.
    UpdateResult result;
    // The unit is open in normal mode, so startUpdate refuses and stores notInDfuMode in result.
    EXPECT_FALSE(model->startUpdate(result));
    EXPECT_EQ(UpdateResult::notInDfuMode, result.load());
    EXPECT_FALSE(model->inProgress());
    // stop and onWindow(nullptr) are called with nothing running. enterDfu and then findDfu must
    // succeed against the plugged unit.
    model->stop();
    model->onWindow(nullptr);
    EXPECT_TRUE(model->enterDfu());
    EXPECT_TRUE(model->findDfu());
}

}  // namespace
}  // namespace VM::TEST
