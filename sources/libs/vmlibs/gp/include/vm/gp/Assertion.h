#pragma once
// Failed assertions: a fatal box that ends the process with exit code 1, or an
// exception in throw mode.

#include <cstdint>
#include <exception>
#include <string>

namespace VM::GP {

// Callers test the condition themselves and call this only when it fails. It never
// returns: the box "Error file:line" (and the message) is shown, then the process ends
// with exit code 1. A failure while that box is up ends the process at once with exit
// code 3 and no second box. File and message are used only when 7-bit ASCII and
// shorter than 1024 bytes.
[[noreturn]] std::int32_t assertionFailed(const char* file, std::int32_t line, const char* message);

namespace Assertion {

// Thrown by assertionFailed in throw mode. File and message point to the caller's texts.
class exception : public std::exception {
public:
    exception(const char* file, std::int32_t line, const char* message) noexcept;

    const char* what() const noexcept override;

    const char* file() const noexcept { return m_file; }
    std::int32_t line() const noexcept { return m_line; }
    const char* message() const noexcept { return m_message; }

private:
    const char* m_file;
    std::int32_t m_line;
    const char* m_message;
    char m_text[1024];
};

using Hook = void (*)();

void setThrowMode(bool on);
void setHookBeforeBox(Hook hook);
void setHookBeforeExit(Hook hook);

}  // namespace Assertion

namespace DETAIL {

// The fatal box's text: "Error file:line", then an empty line and the message when
// there is one; a null file reads "(null)"; at most 1023 bytes.
std::string fatalBoxText(const char* file, std::int32_t line, const char* message);

}  // namespace DETAIL

}  // namespace VM::GP
