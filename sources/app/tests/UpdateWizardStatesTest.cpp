// The update page as a state machine, without a window: roads through its seven states
// driven by clicks (step) and pane ticks (onTimer) against scripted callbacks, with what
// the page shows after each move.

#include "PageAttributes.h"
#include "SpinningProgressWheel.h"
#include "UpdateWizardMainWidget.h"

#include "vm/vwl/Button.h"
#include "vm/vwl/Label.h"
#include "vm/vwl/MultilineLabel.h"

#include <boost/thread/exceptions.hpp>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace VM::TEST {
namespace {

// The messages as the user reads them, for the product "Orvex Marvolt Q7".
const char* const kConnect = "Please connect your Orvex Marvolt Q7 and click RESCAN.";
const char* const kUpToDate = "Currently there is no newer firmware for your Orvex Marvolt Q7.";
const char* const kAvailable =
    "A firmware update is available for your Orvex Marvolt Q7. To update the firmware now, click UPDATE. To "
    "update the firmware later, click QUIT.";
const char* const kUpdating =
    "Please stand by while your Orvex Marvolt Q7 is being updated and do not disconnect it from USB.";
const char* const kBootFailed =
    "Your Orvex Marvolt Q7 failed to boot into firmware update mode and could not be properly updated. To boot "
    "your Orvex Marvolt Q7 into firmware update mode, please power-cycle it and click RETRY.";
const char* const kSucceeded = "The firmware of your Orvex Marvolt Q7 was successfully updated.";

// Builds the error text around a number, so errorMessage(-2) contains "(error -2)" and matches the
// page only if the page inserts that same number.
std::string errorMessage(int number) {
    return "An error occurred while updating your Orvex Marvolt Q7 (error " + std::to_string(number) +
           "). Please disconnect the Orvex Marvolt Q7, unpower it and quit the OMQ7 Updater. Then reconnect the "
           "Orvex Marvolt Q7, restart OMQ7 Updater and try performing the update again. Alternatively contact the "
           "VM Technical Support.";
}

// The controller as the callbacks show it. Every answer is scripted: a call the road did
// not expect fails the test, as a real device would not answer one either.
struct ScriptedController {
    // One controller as getInfo reports it: its serial, its installed revision and whether an
    // update is offered.
    struct tUnit {
        std::string serial;
        std::string installed;
        bool updateAvailable;
    };

    // Each queue holds one callback's answers in call order. Every answer must be used by the end
    // of a move.
    std::deque<bool> scans, enterDfus, findDfus, startUpdates;
    // The result the logic writes when it refuses to start.
    int refusedResult = -1;
    // Empty: no controller open.
    std::vector<tUnit> units;
    // Thrown by the next call of that name.
    std::string throwFrom;
    // Each callback appends its name here in the order the page calls it.
    std::vector<std::string> calls;
    // The page's result, as the worker would reach it.
    UpdateResult* result = nullptr;

    // Records the call before anything else, so throwing and unexpected calls show up in calls
    // too.
    bool answer(const char* name, std::deque<bool>& answers) {
        calls.push_back(name);
        // throwFrom is cleared before throwing, so only the next call of that name throws and a
        // later one answers normally.
        if (throwFrom == name) {
            throwFrom.clear();
            // startUpdate throws boost::thread_resource_error and most names a std::runtime_error,
            // so the page meets several exception types.
            if (std::string(name) == "startUpdate")
                throw boost::thread_resource_error();
            // Not a std::exception.
            if (std::string(name) == "findDfu")
                throw boost::thread_interrupted();
            throw std::runtime_error(std::string(name) + " failed");
        }
        // An unscripted call fails the test but still answers false, so the move runs to its end
        // and the snapshot shows where it went.
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected call of " << name;
            return false;
        }
        const bool value = answers.front();
        answers.pop_front();
        return value;
    }

    void install(UpdateWizardMainWidget& page) {
        // Waits are recorded as "sleep N" among the calls, e.g. "sleep 5000" between two scans,
        // and return at once.
        page.setSleep(
            [this](std::chrono::milliseconds wait) { calls.push_back("sleep " + std::to_string(wait.count())); });
        page.setCallbacks(
            [this] { return answer("scan", scans); }, [this] { return answer("enterDfu", enterDfus); },
            [this] { return answer("findDfu", findDfus); },
            [this](UpdateResult& result) {
                // The result is stored before returning: 0 when starting, refusedResult (-1) when
                // not. A refusal therefore shows as error -1.
                this->result = &result;
                const bool started = answer("startUpdate", startUpdates);
                result.store(started ? 0 : refusedResult);
                return started;
            },
            [this](VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest, bool& available) {
                // getInfo sets newest to 0.2.0 before it may throw. With no unit it reports
                // bcdDevice 0 and no update, and it leaves installed and the serial untouched.
                calls.push_back("getInfo");
                newest = "0.2.0";
                if (throwFrom == "getInfo") {
                    throwFrom.clear();
                    throw std::runtime_error("getInfo failed");
                }
                if (units.empty()) {
                    info.bcdDevice = 0;
                    available = false;
                    return;
                }
                info.serialNumber = units.front().serial;
                installed = units.front().installed;
                available = units.front().updateAvailable;
            });
    }
};

// Indexed by page.state(), so the names must follow the order of the page's state values.
const char* const kStateNames[] = {"ConnectPrompt", "UpToDate",        "UpdateAvailable", "Updating",
                                   "BootFailed",    "UpdateSucceeded", "UpdateError"};

// An absent attribute reads as "-".
std::string attributeOf(const VWL::Widget& widget, GP::Identifier name) {
    const std::string* value = widget.attribute(name);
    return value ? *value : "-";
}

// "(label)" for a hidden button; "*" marks the default one.
std::string buttonOf(const VWL::Button& button) {
    // A hidden button's label is put in parentheses, e.g. "(QUIT)", and the focused one gets "*".
    const std::string label = button.text() + (attributeOf(button, PageAttributes::hasFocus()) == "true" ? "*" : "");
    return button.hasFlag(VWL::WidgetFlags::Visible) ? label : "(" + label + ")";
}

// One line for what a person sees: state, panel style and icon (or the wheel), the two
// buttons, the three fields with the installed field's look, the device veil and the
// page's timer.
std::string snapshot(const UpdateWizardMainWidget& page) {
    // While the wheel is visible it stands in for the icon, so Updating reads "info/wheel".
    const bool busy = page.wheel().hasFlag(VWL::WidgetFlags::Visible);
    // For example "UpdateAvailable | info/error | UPDATE* QUIT | 0.2.0 0.1.15[fail] Q7-0001 |
    // clear | timer 0".
    return std::string(kStateNames[page.state()]) + " | " +
           attributeOf(page.infoPanel(), PageAttributes::background()) + "/" +
           (busy ? "wheel" : attributeOf(page.infoIcon(), PageAttributes::icon())) + " | " +
           buttonOf(page.actionButton()) + " " + buttonOf(page.quitButton()) + " | " + page.newestValue().text() + " " +
           page.installedValue().text() + "[" + attributeOf(page.installedValue(), PageAttributes::state()) + "] " +
           page.serialValue().text() + " | " +
           (page.deviceImageOverlay().hasFlag(VWL::WidgetFlags::Visible) ? "veiled" : "clear") + " | timer " +
           std::to_string(page.pendingTimer());
}

// Start installs the callbacks, Click presses the action button and Tick fires the page's timer.
struct tMove {
    enum eKind { Start, Click, Tick };
    eKind kind;
    // What the controller answers during the move.
    std::function<void(ScriptedController&)> script;
    // The snapshot, the message and the ordered calls expected after the move.
    std::string expected;
    std::string message;
    std::vector<std::string> calls;
};

struct tRoad {
    const char* name;
    std::vector<tMove> moves;
};

// Both units share a serial. oldUnit offers the update; newUnit has 0.2.0 and offers none.
ScriptedController::tUnit oldUnit{"Q7-0001", "0.1.15", true};
ScriptedController::tUnit newUnit{"Q7-0001", "0.2.0", false};

// For moves that script nothing.
auto none = [](ScriptedController&) {};

// From no controller to UpdateAvailable with the old unit.
std::vector<tMove> toUpdateAvailable() {
    // Installing the callbacks calls getInfo before scan. A later click that finds a controller
    // calls scan before getInfo.
    return {
        {tMove::Start,
         [](ScriptedController& c) { c.scans = {false}; },
         "ConnectPrompt | info/error | RESCAN* QUIT | 0.2.0 -[-] - | veiled | timer 0",
         kConnect,
         {"getInfo", "scan"}},
        {tMove::Click,
         [](ScriptedController& c) {
             c.scans = {true};
             c.units = {oldUnit};
         },
         "UpdateAvailable | info/error | UPDATE* QUIT | 0.2.0 0.1.15[fail] Q7-0001 | clear | timer 0",
         kAvailable,
         {"scan", "getInfo"}},
    };
}

// ... then UPDATE with the worker started.
std::vector<tMove> toUpdating() {
    // Appends the UPDATE click: DETACH succeeds and the worker starts, so the timer is armed and
    // both buttons hide.
    std::vector<tMove> moves = toUpdateAvailable();
    moves.push_back({tMove::Click,
                     [](ScriptedController& c) {
                         c.enterDfus = {true};
                         c.startUpdates = {true};
                     },
                     "Updating | info/wheel | (<disabled>*) (QUIT) | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 1",
                     kUpdating,
                     {"enterDfu", "startUpdate"}});
    return moves;
}

// head is taken by value and extended, so the shared prefixes can be reused by several roads.
std::vector<tMove> concat(std::vector<tMove> head, const std::vector<tMove>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The result is stored before the move's own script runs, and both run before the tick, so the
// page reads the result on that tick.
tMove tickWithResult(int result, std::function<void(ScriptedController&)> script, std::string expected,
                     std::string message, std::vector<std::string> calls) {
    return {tMove::Tick,
            [result, script](ScriptedController& c) {
                c.result->store(result);
                script(c);
            },
            std::move(expected), std::move(message), std::move(calls)};
}

// The error view after UPDATE was pressed: the action button is hidden, QUIT has focus and the
// installed field is neutral.
const std::string kErrorAfterUpdate =
    "UpdateError | error/error | (<disabled>) QUIT* | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 0";

class UpdateWizardStatesTest : public ::testing::TestWithParam<tRoad> {};

// One page and one controller serve the whole road, so each move starts from the state the last
// one left.
TEST_P(UpdateWizardStatesTest, FollowsTheRoad) {
    // The strings are arbitrary, since nothing is painted.
    auto page = UpdateWizardMainWidget::create({"Orvex Marvolt Q7",
                                                "OMQ7",
                                                "OMQ7",
                                                "OMQ7 Updater",
                                                "ORVEX MARVOLT Q7 UPDATER",
                                                "(c) 2022",
                                                "1.2.0  (R286)",
                                                {"a", "b", "c", "d", ""}});
    // Starts with empty queues, no unit and no result, so the road's first move must script its
    // own answers.
    ScriptedController controller;
    int index = 0;
    for (const tMove& move : GetParam().moves) {
        SCOPED_TRACE("move " + std::to_string(index++));
        // calls are cleared per move, so each expected list covers that move only.
        controller.calls.clear();
        // The script runs before the action, so its answers are in place when the page calls.
        move.script(controller);
        if (move.kind == tMove::Start) {
            // The page's first look, getInfo then scan, happens here.
            controller.install(*page);
        } else if (move.kind == tMove::Click) {
            const VWL::ButtonImpl::tSignalData click{0, 1, 0};
            page->actionButton().clicked(&click);
        } else {
            // The pane consumes a one-shot timer as it runs out.
            page->setTimer(0);
            // A snapshot showing "timer 1" after a tick in Updating means onTimer armed the timer
            // again.
            page->onTimer();
        }
        EXPECT_EQ(move.expected, snapshot(*page));
        EXPECT_EQ(move.message, page->message());
        EXPECT_EQ(move.calls, controller.calls);
        // A leftover answer means the page skipped a call the road expected.
        EXPECT_TRUE(controller.scans.empty() && controller.enterDfus.empty() && controller.findDfus.empty() &&
                    controller.startUpdates.empty())
            << "answers left unused";
    }
}

// Each instance is named after its road, so a failure names the road.
INSTANTIATE_TEST_SUITE_P(
    Roads, UpdateWizardStatesTest,
    ::testing::Values(
        tRoad{"RescanWithoutThenWithAnUpToDateController",
              {{tMove::Start,
                [](ScriptedController& c) { c.scans = {false}; },
                "ConnectPrompt | info/error | RESCAN* QUIT | 0.2.0 -[-] - | veiled | timer 0",
                kConnect,
                {"getInfo", "scan"}},
               {tMove::Click,
                [](ScriptedController& c) { c.scans = {false}; },
                "ConnectPrompt | info/error | RESCAN* QUIT | 0.2.0 -[-] - | veiled | timer 0",
                kConnect,
                {"scan"}},
               {tMove::Click,
                [](ScriptedController& c) {
                    // The rescan now finds 0.2.0 installed with nothing newer, which gives the
                    // up-to-date view with QUIT as default.
                    c.scans = {true};
                    c.units = {newUnit};
                },
                "UpToDate | ok/ok | (<disabled>) QUIT* | 0.2.0 0.2.0[success] Q7-0001 | clear | timer 0",
                kUpToDate,
                {"scan", "getInfo"}},
               // A final state: clicks and ticks change nothing and call nothing.
               {tMove::Click,
                none,
                "UpToDate | ok/ok | (<disabled>) QUIT* | 0.2.0 0.2.0[success] Q7-0001 | clear | timer 0",
                kUpToDate,
                {}},
               {tMove::Tick,
                none,
                "UpToDate | ok/ok | (<disabled>) QUIT* | 0.2.0 0.2.0[success] Q7-0001 | clear | timer 0",
                kUpToDate,
                {}}}},
        tRoad{
            "UpdateWhileTheWorkerRunsThenSucceeds",
            concat(
                toUpdating(),
                {{tMove::Tick,
                  none,
                  "Updating | info/wheel | (<disabled>*) (QUIT) | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 1",
                  kUpdating,
                  {}},
                 tickWithResult(
                     1,
                     [](ScriptedController& c) {
                         // Result 1 with the unit back on 0.2.0: one scan finds it, and the view
                         // turns to success with FINISH.
                         c.scans = {true};
                         c.units = {newUnit};
                     },
                     "UpdateSucceeded | ok/ok | (<disabled>) FINISH* | 0.2.0 0.2.0[success] Q7-0001 | clear | timer 0",
                     kSucceeded, {"scan", "getInfo"}),
                 {tMove::Click,
                  none,
                  "UpdateSucceeded | ok/ok | (<disabled>) FINISH* | 0.2.0 0.2.0[success] Q7-0001 | clear | timer 0",
                  kSucceeded,
                  {}}})},
        tRoad{"DetachFailsThenRetryFindsTheUnitInDfuMode",
              concat(toUpdateAvailable(),
                     {{tMove::Click,
                       [](ScriptedController& c) { c.enterDfus = {false}; },
                       "BootFailed | error/error | RETRY* QUIT | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 0",
                       kBootFailed,
                       {"enterDfu"}},
                      {tMove::Click,
                       [](ScriptedController& c) {
                           // The unit is neither in DFU mode nor back in normal mode, so RETRY
                           // keeps the boot-failed view.
                           c.findDfus = {false};
                           c.scans = {false};
                       },
                       "BootFailed | error/error | RETRY* QUIT | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 0",
                       kBootFailed,
                       {"findDfu", "scan"}},
                      {tMove::Click,
                       [](ScriptedController& c) {
                           // Found in DFU mode, the update starts without another DETACH.
                           c.findDfus = {true};
                           c.startUpdates = {true};
                       },
                       "Updating | info/wheel | (<disabled>*) (QUIT) | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 1",
                       kUpdating,
                       {"findDfu", "startUpdate"}}})},
        tRoad{"NoReturnInDfuModeThenRetryDetachesAgain",
              concat(toUpdateAvailable(),
                     {{tMove::Click,
                       [](ScriptedController& c) { c.enterDfus = {false}; },
                       "BootFailed | error/error | RETRY* QUIT | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 0",
                       kBootFailed,
                       {"enterDfu"}},
                      {tMove::Click,
                       [](ScriptedController& c) {
                           // Back in normal mode, RETRY detaches again. DETACH is refused, so the
                           // view stays.
                           c.findDfus = {false};
                           c.scans = {true};
                           c.enterDfus = {false};
                       },
                       "BootFailed | error/error | RETRY* QUIT | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 0",
                       kBootFailed,
                       {"findDfu", "scan", "enterDfu"}},
                      {tMove::Click,
                       [](ScriptedController& c) {
                           // DETACH works but the worker refuses to start and stores -1, which
                           // leads to error -1.
                           c.findDfus = {false};
                           c.scans = {true};
                           c.enterDfus = {true};
                           c.startUpdates = {false};
                       },
                       kErrorAfterUpdate,
                       errorMessage(-1),
                       {"findDfu", "scan", "enterDfu", "startUpdate"}}})},
        tRoad{"TheWorkerCouldNotStart", concat(toUpdateAvailable(), {{tMove::Click,
                                                                      [](ScriptedController& c) {
                                                                          // The same refusal straight from the offer, with no
                                                                          // boot-failed view in between.
                                                                          c.enterDfus = {true};
                                                                          c.startUpdates = {false};
                                                                      },
                                                                      kErrorAfterUpdate,
                                                                      errorMessage(-1),
                                                                      {"enterDfu", "startUpdate"}}})},
        tRoad{"TheWorkerFoundNoDfuDevice",
              concat(toUpdating(),
                     {tickWithResult(-1, [](ScriptedController&) {}, kErrorAfterUpdate, errorMessage(-1), {})})},
        tRoad{"TheDownloadFailed", concat(toUpdating(), {tickWithResult(-2, [](ScriptedController&) {},
                                                                        kErrorAfterUpdate, errorMessage(-2), {})})},
        tRoad{
            "TheControllerIsNotBackAfterTheUpdate",
            concat(toUpdating(), {tickWithResult(1,
                                                 [](ScriptedController& c) {
                                                     // A failed scan is followed by a 5000 ms wait and
                                                     // one more scan. Both fail, so result 1 ends in
                                                     // error 1.
                                                     c.scans = {false, false};
                                                 },
                                                 kErrorAfterUpdate, errorMessage(1), {"scan", "sleep 5000", "scan"})})},
        tRoad{"TheControllerIsBackAfterTheSecondLook",
              concat(
                  toUpdating(),
                  {tickWithResult(
                      1,
                      [](ScriptedController& c) {
                          // The second scan finds the unit on 0.2.0, so getInfo follows and the
                          // update counts as done.
                          c.scans = {false, true};
                          c.units = {newUnit};
                      },
                      "UpdateSucceeded | ok/ok | (<disabled>) FINISH* | 0.2.0 0.2.0[success] Q7-0001 | clear | timer 0",
                      kSucceeded, {"scan", "sleep 5000", "scan", "getInfo"})})},
        tRoad{"TheControllerIsBackWithTheOldRevision",
              concat(toUpdating(), {tickWithResult(1,
                                                   [](ScriptedController& c) {
                                                       // Back, but still on 0.1.15: error 1 although the
                                                       // worker reported 1.
                                                       c.scans = {true};
                                                       c.units = {oldUnit};
                                                   },
                                                   kErrorAfterUpdate, errorMessage(1), {"scan", "getInfo"})})},
        // A throwing callback ends in the error view with a number, never half way.
        tRoad{"NoThreadForTheWorker", concat(toUpdateAvailable(), {{tMove::Click,
                                                                    [](ScriptedController& c) {
                                                                        // A thread error from startUpdate still ends in the
                                                                        // error view with -1.
                                                                        c.enterDfus = {true};
                                                                        c.throwFrom = "startUpdate";
                                                                    },
                                                                    kErrorAfterUpdate,
                                                                    errorMessage(-1),
                                                                    {"enterDfu", "startUpdate"}}})},
        tRoad{"ADeviceErrorDuringDetach",
              concat(toUpdateAvailable(),
                     {{tMove::Click,
                       [](ScriptedController& c) { c.throwFrom = "enterDfu"; },
                       "UpdateError | error/error | (<disabled>) QUIT* | 0.2.0 0.1.15[fail] Q7-0001 | clear | timer 0",
                       errorMessage(-1),
                       {"enterDfu"}}})},
        tRoad{
            "AnInterruptionWhileLookingForTheUnitInDfuMode",
            concat(toUpdateAvailable(),
                   {{tMove::Click,
                     [](ScriptedController& c) { c.enterDfus = {false}; },
                     "BootFailed | error/error | RETRY* QUIT | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 0",
                     kBootFailed,
                     {"enterDfu"}},
                    {tMove::Click,
                     [](ScriptedController& c) { c.throwFrom = "findDfu"; },
                     "UpdateError | error/error | (<disabled>) QUIT* | 0.2.0 0.1.15[neutral] Q7-0001 | clear | timer 0",
                     errorMessage(-1),
                     {"findDfu"}}})},
        tRoad{"ADeviceErrorWhileLookingForTheUpdatedUnit",
              concat(toUpdating(), {tickWithResult(1, [](ScriptedController& c) { c.throwFrom = "scan"; },
                                                   kErrorAfterUpdate, errorMessage(1), {"scan"})})},
        tRoad{"ADeviceErrorAtTheFirstLook",
              {{tMove::Start,
                [](ScriptedController& c) { c.throwFrom = "scan"; },
                "UpdateError | error/error | (<disabled>) QUIT* | 0.2.0 -[-] - | veiled | timer 0",
                errorMessage(-1),
                {"getInfo", "scan"}}}}),
    [](const ::testing::TestParamInfo<tRoad>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace VM::TEST
