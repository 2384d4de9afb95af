// A tick that fails while the worker still writes: the page shows no end the worker has
// not reached, and goes on polling until it has one.

#include "FailingAllocation.h"
#include "SpinningProgressWheel.h"
#include "UpdateWizardMainWidget.h"

#include "vm/vwl/Button.h"

#include <gtest/gtest.h>

#include <string>

namespace VM::TEST {
namespace {

TEST(UpdateWizardTickTest, AFailingTickWhileTheWorkerWritesKeepsPolling) {
    auto page = UpdateWizardMainWidget::create(
        {"Orvex Marvolt Q7", "OMQ7", "OMQ7", "OMQ7 Updater", "ORVEX MARVOLT Q7 UPDATER", "", "", {}});
    UpdateResult* result = nullptr;
    page->setCallbacks([] { return true; }, [] { return true; }, [] { return false; },
                       [&](UpdateResult& r) {
                           result = &r;
                           return true;
                       },
                       [](VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest, bool& available) {
                           info.serialNumber = "Q7A1000001";
                           installed = "0.1.2";
                           newest = "0.2.0";
                           available = true;
                       });
    const VWL::ButtonImpl::tSignalData click{0, 1, 0};
    page->actionButton().clicked(&click);
    ASSERT_EQ(UpdateWizardMainWidget::Updating, page->state());
    ASSERT_NE(nullptr, result);

    auto tick = [&] {
        page->setTimer(0);
        page->onTimer();
    };
    tick();
    // The second tick turns the wheel, which needs memory for its frame's name.
    failNextAllocation();
    tick();
    ASSERT_TRUE(allocationFailed());
    EXPECT_EQ(UpdateWizardMainWidget::Updating, page->state()) << page->message();
    EXPECT_EQ(1, page->pendingTimer()) << "the page stopped polling";

    tick();
    tick();
    EXPECT_EQ(2u, page->wheel().frame()) << "the wheel turns again";
    // The worker's own end is what the page shows.
    result->store(UpdateResult::downloadFailed);
    tick();
    EXPECT_EQ(UpdateWizardMainWidget::UpdateError, page->state());
    EXPECT_NE(std::string::npos, page->message().find("(error -2)")) << page->message();
}

}  // namespace
}  // namespace VM::TEST
