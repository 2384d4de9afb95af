// The page's RETRY against the real upgrade logic and the simulated controller, without a
// window: DETACH refused once, the unit power-cycled while the boot-failed view shows, and
// a second controller on the bus. The controller's waits run on the fake clock; the worker
// is a real thread, so ticks are given until it has its result.

#include "SimulatedControllerFixture.h"
#include "UpdateWizardMainWidget.h"

#include "vm/vwl/Button.h"
#include "vm/vwl/Label.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace VM::TEST {
namespace {

using VHL2::SIM::SimulatedController;

class UpdateWizardRetryTest : public SimulatedControllerTest {
protected:
    void TearDown() override {
        m_page.reset();
        m_logic.reset();
    }

    void start() {
        m_logic = std::make_unique<OMQ7UpdaterUpgradeLogic>(fastOptions());
        m_page = UpdateWizardMainWidget::create(
            {"Orvex Marvolt Q7", "OMQ7", "OMQ7", "OMQ7 Updater", "ORVEX MARVOLT Q7 UPDATER", "", "", {}});
        m_page->setSleep([this](std::chrono::milliseconds wait) { clock.sleepMs(uint32_t(wait.count())); });
        OMQ7UpdaterUpgradeLogic& logic = *m_logic;
        m_page->setCallbacks([&logic] { return logic.scan(); }, [&logic] { return logic.enterDfu(); },
                             [&logic] { return logic.findDfu(); },
                             [&logic](UpdateResult& result) { return logic.startUpdate(result); },
                             [&logic](VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest,
                                      bool& available) { logic.getInfo(info, installed, newest, available); });
    }

    void click() {
        const VWL::ButtonImpl::tSignalData click{0, 1, 0};
        m_page->actionButton().clicked(&click);
    }

    // Pane ticks until the page leaves Updating.
    void tickUntilTheEnd() {
        ASSERT_TRUE(eventually([&] {
            if (m_page->pendingTimer() != 0) {
                m_page->setTimer(0);
                m_page->onTimer();
            }
            return m_page->state() != UpdateWizardMainWidget::Updating;
        })) << "the worker never stored its result";
    }

    static void refuseDetach(SimulatedController& unit, bool refuse) {
        SimulatedController::tDfuFaults faults;
        faults.detachFails = refuse;
        faults.strictPollTiming = true;
        faults.strictBlockSequence = true;
        unit.setDfuFaults(faults);
    }

    static bool received(const SimulatedController& unit) {
        const std::vector<uint8_t> image = unit.receivedImage();
        return image.size() == firmwareImageSize && std::equal(image.begin(), image.end(), firmwareImageData());
    }

    std::unique_ptr<OMQ7UpdaterUpgradeLogic> m_logic;
    std::shared_ptr<UpdateWizardMainWidget> m_page;
};

TEST_F(UpdateWizardRetryTest, DetachRefusedOnceThenRetryUpdatesTheUnit) {
    SimulatedController& unit = plugIn();
    refuseDetach(unit, true);
    start();
    ASSERT_EQ(UpdateWizardMainWidget::UpdateAvailable, m_page->state());
    click();
    ASSERT_EQ(UpdateWizardMainWidget::BootFailed, m_page->state());

    refuseDetach(unit, false);
    click();
    ASSERT_EQ(UpdateWizardMainWidget::Updating, m_page->state());
    tickUntilTheEnd();
    EXPECT_EQ(UpdateWizardMainWidget::UpdateSucceeded, m_page->state()) << m_page->message();
    EXPECT_TRUE(received(unit));
    EXPECT_EQ("0.2.0", m_page->installedValue().text());
}

TEST_F(UpdateWizardRetryTest, UnpluggedAndPluggedInAgainWhileTheBootFailedViewShows) {
    SimulatedController& unit = plugIn();
    refuseDetach(unit, true);
    start();
    click();
    ASSERT_EQ(UpdateWizardMainWidget::BootFailed, m_page->state());

    // Power-cycled, as the view asks: the logic's connection to it is dead.
    drivers.unplug(unit);
    refuseDetach(unit, false);
    drivers.replug(unit);
    click();
    ASSERT_EQ(UpdateWizardMainWidget::Updating, m_page->state());
    tickUntilTheEnd();
    EXPECT_EQ(UpdateWizardMainWidget::UpdateSucceeded, m_page->state()) << m_page->message();
    EXPECT_TRUE(received(unit));
}

TEST_F(UpdateWizardRetryTest, RetryWithTheUnitStillAwayKeepsTheView) {
    SimulatedController& unit = plugIn();
    refuseDetach(unit, true);
    start();
    click();
    drivers.unplug(unit);
    click();
    EXPECT_EQ(UpdateWizardMainWidget::BootFailed, m_page->state());
    EXPECT_TRUE(unit.receivedImage().empty());
}

// The page showed one controller; RETRY found and updated the other, which is back with
// the carried revision: a success, judged on the unit the worker updated.
TEST_F(UpdateWizardRetryTest, RetryUpdatesASecondControllerAndSucceeds) {
    SimulatedController& first = plugIn();
    auto identity = SimulatedController::defaultIdentity();
    identity.serialNumber = "Q7A1000002";
    SimulatedController& second = plugIn(identity);
    start();
    ASSERT_EQ(UpdateWizardMainWidget::UpdateAvailable, m_page->state());
    const std::string shown = m_page->serialValue().text();
    SimulatedController& refusing = shown == "Q7A1000002" ? second : first;
    SimulatedController& other = shown == "Q7A1000002" ? first : second;
    refuseDetach(refusing, true);
    click();
    ASSERT_EQ(UpdateWizardMainWidget::BootFailed, m_page->state());

    // The refusing unit is taken away; the other one is still there.
    drivers.unplug(refusing);
    click();
    ASSERT_EQ(UpdateWizardMainWidget::Updating, m_page->state());
    tickUntilTheEnd();
    EXPECT_EQ(UpdateWizardMainWidget::UpdateSucceeded, m_page->state()) << m_page->message();
    EXPECT_TRUE(received(other));
    EXPECT_EQ(other.identity().serialNumber, m_page->serialValue().text());
}

// Updated, but only another controller with the carried revision answers afterwards.
TEST_F(UpdateWizardRetryTest, AnotherControllerAfterTheUpdateIsNoSuccess) {
    SimulatedController& unit = plugIn();
    start();
    SimulatedController::tDfuFaults faults;
    faults.neverReturns = true;
    faults.strictPollTiming = true;
    faults.strictBlockSequence = true;
    click();
    ASSERT_EQ(UpdateWizardMainWidget::Updating, m_page->state());
    unit.setDfuFaults(faults);
    auto identity = SimulatedController::defaultIdentity();
    identity.serialNumber = "Q7A1000002";
    identity.bcdDevice = SimulatedController::carriedImageRevision;
    plugIn(identity);
    tickUntilTheEnd();
    EXPECT_EQ(UpdateWizardMainWidget::UpdateError, m_page->state());
    EXPECT_NE(std::string::npos, m_page->message().find("(error 1)")) << m_page->message();
}

}  // namespace
}  // namespace VM::TEST
