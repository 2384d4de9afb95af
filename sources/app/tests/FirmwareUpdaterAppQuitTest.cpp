// The question before quitting during an update, as the window's close asks it: only an
// explicit Yes stops the update; No, and a box that could not be shown, keep it running.

#include "FirmwareUpdaterApp.h"
#include "FirmwareUpdaterModel.h"

#include "vm/gp/MessageBox.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace VM::TEST {
namespace {

// One row per answer. It gives whether the model reports an update running and what the stubbed
// box answers. It then gives the expected outcome: whether the box was shown, the value left in
// the quit flag, and how many times the stop callback ran.
struct QuitCase {
    const char* name;
    bool updating;
    GP::MessageBoxAnswer answer;
    bool asked;
    bool mayQuit;
    int stops;
};

class FirmwareUpdaterAppQuitTest : public ::testing::TestWithParam<QuitCase> {
protected:
    // The message box handler is process-wide. Clearing it keeps this test's lambda, which
    // captures locals of a finished test, from answering any later box.
    void TearDown() override { GP::setMessageBoxHandler(nullptr); }

    std::unique_ptr<FirmwareUpdaterModel> model(bool updating) {
        // The row's updating flag reaches the app only through the lambda that returns it. The
        // last lambda counts calls into stops, which the expectations read.
        return std::make_unique<FirmwareUpdaterModel>(
            "Orvex Marvolt Q7", "OMQ7", "OMQ7", "OMQ7 Updater", "ORVEX MARVOLT Q7 UPDATER", "notice", "1.2.0 (R286)",
            "a", "b", "c", "d", "", "OMQ7Updater-PROJECT_GUID", [] { return false; }, [] { return false; },
            [] { return false; }, [](UpdateResult&) { return false; },
            [](VHL2::USBDeviceInfo&, std::string&, std::string&, bool&) {}, [updating] { return updating; },
            [](VWL::Window<UIA::StandaloneWindow>*) {}, [this] { ++stops; });
    }

    int stops = 0;
};

TEST_P(FirmwareUpdaterAppQuitTest, QuitsOnlyOnAnExplicitYes) {
    const QuitCase& c = GetParam();
    int asked = 0;
    std::string text;
    GP::MessageBoxButtons buttons{};
    GP::MessageBoxAnswer defaultAnswer{};
    // Stands in for the real box: it records what was asked and returns the row's answer, so no
    // window appears.
    GP::setMessageBoxHandler([&](const std::string& t, GP::MessageBoxButtons b, GP::MessageBoxAnswer d,
                                 GP::MessageBoxIcon icon, const char* caption) {
        ++asked;
        text = t;
        buttons = b;
        defaultAnswer = d;
        EXPECT_EQ(icon, GP::MessageBoxIcon::Question);
        EXPECT_EQ(caption, nullptr);
        return c.answer;
    });
    const auto m = model(c.updating);
    FirmwareUpdaterApp app(m.get());

    // Starts true, so the Idle row, where nothing is asked, expects it to stay true.
    bool mayQuit = true;
    // The flag's address travels as the event data; the handler may set it to false to keep the
    // window open.
    app.handleEvent(UIA::EventCode::AppQuitQuery, &mayQuit, 0);

    EXPECT_EQ(asked, c.asked ? 1 : 0);
    EXPECT_EQ(mayQuit, c.mayQuit);
    EXPECT_EQ(stops, c.stops);
    // The question's text, its Yes/No buttons and its No default are checked only in rows where
    // the box was shown.
    if (c.asked) {
        EXPECT_EQ(text, "An update is currently in progress. Interrupting the update process may damage the "
                        "device.\nDo you really want to quit ?");
        EXPECT_EQ(buttons, GP::MessageBoxButtons::YesNo);
        EXPECT_EQ(defaultAnswer, GP::MessageBoxAnswer::No);
    }
}

// The last argument names each instance after its row, so a failure reads as, for example,
// Answers/FirmwareUpdaterAppQuitTest.QuitsOnlyOnAnExplicitYes/BoxNotShown.
INSTANTIATE_TEST_SUITE_P(Answers, FirmwareUpdaterAppQuitTest,
                         ::testing::Values(QuitCase{"Idle", false, GP::MessageBoxAnswer::Yes, false, true, 0},
                                           QuitCase{"Yes", true, GP::MessageBoxAnswer::Yes, true, true, 1},
                                           QuitCase{"No", true, GP::MessageBoxAnswer::No, true, false, 0},
                                           // What a box that fails to show answers: no consent.
                                           QuitCase{"BoxNotShown", true, GP::MessageBoxAnswer::OK, true, false, 0},
                                           QuitCase{"Cancel", true, GP::MessageBoxAnswer::Cancel, true, false, 0}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

TEST(FirmwareUpdaterAppCommands, OtherCommandsGoToTheApplication) {
    // A model with placeholder texts. The only callback given a body returns false.
    FirmwareUpdaterModel model("p", "c", "c", "a", "t", "n", "v", "1", "2", "3", "4", "", "g", {}, {}, {}, {}, {},
                               [] { return false; }, {}, {});
    FirmwareUpdaterApp app(&model);
    // Without a page the About command does nothing, but it is the application's.
    UIA::CommandEventData about{FirmwareUpdaterApp::aboutCommand};
    // handleEvent returns whether the application took the command: the About id is claimed, and
    // an unknown id such as 12345 is not.
    EXPECT_TRUE(app.handleEvent(UIA::EventCode::Command, &about, 0));
    UIA::CommandEventData other{12345};
    EXPECT_FALSE(app.handleEvent(UIA::EventCode::Command, &other, 0));
}

}  // namespace
}  // namespace VM::TEST
