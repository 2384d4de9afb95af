/*
 * Holds one fixed view per page state, in the State numbering, and hands it out by number. A view
 * gives the message pattern, its style, the action and QUIT texts, and which button is default. It
 * also gives the installed field's state and whether the page resets the fields, lifts the veil or
 * spins the wheel.
 */
#include "UpdateWizardView.h"

#include "vm/gp/Assertion.h"

namespace VM {
namespace {

using V = UpdateWizardView;

// Rows must stay in the order of State, 0 to 6. In messages, %1% is the product name, %2% the
// error number and %3% the application name, as the page formats them.
const UpdateWizardView kViews[] = {
    // 0 ConnectPrompt
    {"Please connect your %1% and click RESCAN.", V::StyleInfo, "RESCAN", true, nullptr, V::DefaultAction, nullptr,
     true, false, false},
    // 1 UpToDate
    {"Currently there is no newer firmware for your %1%.", V::StyleOk, nullptr, true, nullptr, V::DefaultQuit,
     "success", false, true, false},
    // 2 UpdateAvailable
    {"A firmware update is available for your %1%. To update the firmware now, click UPDATE. To update the "
     "firmware later, click QUIT.",
     V::StyleInfo, "UPDATE", true, nullptr, V::DefaultAction, "fail", false, true, false},
    // 3 Updating
    {"Please stand by while your %1% is being updated and do not disconnect it from USB.", V::StyleInfo, nullptr, false,
     nullptr, V::DefaultUnchanged, "neutral", false, false, true},
    // 4 BootFailed
    {"Your %1% failed to boot into firmware update mode and could not be properly updated. To boot your %1% into "
     "firmware update mode, please power-cycle it and click RETRY.",
     V::StyleError, "RETRY", true, nullptr, V::DefaultAction, "neutral", false, false, false},
    // 5 UpdateSucceeded
    {"The firmware of your %1% was successfully updated.", V::StyleOk, nullptr, true, "FINISH", V::DefaultQuit,
     "success", false, false, false},
    // 6 UpdateError
    {"An error occurred while updating your %1% (error %2%). Please disconnect the %1%, unpower it and quit the "
     "%3%. Then reconnect the %1%, restart %3% and try performing the update again. Alternatively contact the VM "
     "Technical Support.",
     V::StyleError, nullptr, true, nullptr, V::DefaultQuit, nullptr, false, false, false},
};

}  // namespace

const UpdateWizardView& updateWizardView(std::int32_t state) {
    // Any number outside the seven rows reports an assertion failure.
    if (state < 0 || state >= std::int32_t(sizeof kViews / sizeof kViews[0]))
        GP::assertionFailed(__FILE__, __LINE__, "no view for this page state");
    return kViews[state];
}

}  // namespace VM
