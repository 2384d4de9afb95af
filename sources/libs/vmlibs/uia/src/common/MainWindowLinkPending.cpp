// Until the window layer defines StandaloneWindow no main window can exist, so
// only the null window reaches these; the window layer replaces this file.
#include "common/MainWindowLink.h"

#include "vm/gp/Assertion.h"

namespace VM::UIA::DETAIL {

WindowBase* windowBaseOf(StandaloneWindow* window) {
    if (window)
        GP::assertionFailed(__FILE__, __LINE__, "no window layer");
    return nullptr;
}

void postCommandToWindow(StandaloneWindow&, std::int32_t) {
    GP::assertionFailed(__FILE__, __LINE__, "no window layer");
}

void destroyWindow(StandaloneWindow&) {
    GP::assertionFailed(__FILE__, __LINE__, "no window layer");
}

}  // namespace VM::UIA::DETAIL
