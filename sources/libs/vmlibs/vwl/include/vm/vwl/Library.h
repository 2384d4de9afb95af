#pragma once
// Start-up and exit of the widget toolkit, its process-wide options and the
// diagnostics broadcast through which it reports missing resources and
// style-sheet problems.

#include "vm/uia/Font.h"
#include "vm/uia/InputMeter.h"

#include <cstddef>
#include <functional>
#include <string>

namespace VM::VWL {

class ManagerContainer;
class StyleSheetManager;

// After the runtime services and the window layer; a second call without
// exit_vwl is an assertion failure.
void init_vwl();
// Widgets, panes and lazy pictures must be gone before.
void exit_vwl();
bool isInitialised();

// Read once per container, at its first resource request.
void setSkinFolderEnabled(bool enabled);
bool skinFolderEnabled();
// The clock of a skin's meter, read with the option above; null for the steady clock.
void setSkinWorkClock(UIA::InputMeter::tClock clock);
const UIA::InputMeter::tClock& skinWorkClock();
bool opaqueBackBuffer();
bool defaultFontHinting();

// Both require the library to be initialised.
ManagerContainer* managerContainer();
StyleSheetManager* styleSheetManager();

// Every listener gets a copy of the message, in the order of registration.
// The user-interface thread registers, removes and broadcasts.
using tDiagnosticsListener = std::function<void(std::string)>;
std::size_t addDiagnosticsListener(tDiagnosticsListener listener);
void removeDiagnosticsListener(std::size_t handle);
void broadcastDiagnostic(const std::string& message);

// The font used when the style sheet names none: resource id 1 at 12 pixels.
const UIA::FontDescription& defaultFontDescription();

}  // namespace VM::VWL
