#pragma once
// Window and timer procedures are called by the system: on x64 an exception that
// crosses them may be swallowed or misrouted, so they call our code through here.

#include <utility>

namespace VM::UIA::DETAIL {

// Only inside a catch block: writes the caught exception to the always-on log
// channel "+UIA.Exception", naming the boundary.
void reportEscapedException(const char* boundary) noexcept;

// Runs f; an exception is reported and swallowed. True when f returned normally.
template <class Function>
bool callGuarded(const char* boundary, Function&& f) noexcept {
    try {
        std::forward<Function>(f)();
        return true;
    } catch (...) {
        reportEscapedException(boundary);
        return false;
    }
}

}  // namespace VM::UIA::DETAIL
