#pragma once
// What the update page shows in each of its states, as data: the message and its style,
// the two buttons, the installed revision's look, and whether the wheel turns. The page
// applies one of these per state, so each screen reads in one place.

#include <cstdint>

namespace VM {

struct UpdateWizardView {
    // The information panel's "background" and its icon's "icon" attribute.
    enum eMessageStyle { StyleInfo, StyleOk, StyleError };
    enum eDefaultButton { DefaultUnchanged, DefaultAction, DefaultQuit };

    // Boost.Format: %1% the product name, %2% the error number, %3% the application name.
    const char* message;
    eMessageStyle style;
    // The action button's label; null: the button is disabled and hidden.
    const char* actionText;
    bool quitShown;
    // Null: the QUIT button keeps its label.
    const char* quitText;
    eDefaultButton defaultButton;
    // The installed revision's "state" attribute; null: unchanged.
    const char* installedState;
    // Clears the revision fields to "-" before anything else.
    bool resetsDeviceInfo;
    // The greyed device picture is cleared for good.
    bool clearsDeviceVeil;
    // The wheel turns in place of the status icon.
    bool busy;
};

// By the page's state number, 0 to 6.
const UpdateWizardView& updateWizardView(std::int32_t state);

}  // namespace VM
