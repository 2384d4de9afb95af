#include "application/CallbackBoundary.h"

#include "vm/gp/Assertion.h"
#include "vm/gp/Log.h"

#include <fmt/format.h>

#include <exception>
#include <string>

namespace VM::UIA::DETAIL {

void reportEscapedException(const char* boundary) noexcept {
    try {
        std::string text;
        try {
            throw;
        } catch (const GP::Assertion::exception& e) {
            // An assertion in throw mode: its text names file and line.
            text = fmt::format("{}: {}", boundary, e.what());
        } catch (const std::exception& e) {
            text = fmt::format("{}: exception: {}", boundary, e.what());
        } catch (...) {
            text = fmt::format("{}: unknown exception", boundary);
        }
        GP::Log::write("+UIA.Exception", text.data(), text.size());
    } catch (...) {
        // Nothing more can be done from inside a system callback.
    }
}

}  // namespace VM::UIA::DETAIL
