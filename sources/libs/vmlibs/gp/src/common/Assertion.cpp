#include "vm/gp/Assertion.h"

#include "vm/gp/MessageBox.h"
#include "win32/AssertionWin32.h"

#include <fmt/format.h>

#include <atomic>
#include <cstddef>

namespace VM::GP {

namespace {

constexpr std::size_t textLimit = 1024;
constexpr unsigned int fatalExitCode = 1;
constexpr unsigned int nestedFailureExitCode = 3;

std::atomic<bool> throwMode{false};
std::atomic<Assertion::Hook> hookBeforeBox{nullptr};
std::atomic<Assertion::Hook> hookBeforeExit{nullptr};

// Starts at 1: the first failure takes it to 0 and owns the box; any failure that
// finds it below 1 comes from inside or beside that box.
std::atomic<std::int32_t> boxAvailable{1};

// The text itself when it is 7-bit ASCII and shorter than textLimit, otherwise null.
const char* usableText(const char* text) {
    if (!text)
        return nullptr;
    for (std::size_t i = 0; i < textLimit; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0)
            return text;
        if (byte >= 0x80)
            return nullptr;
    }
    return nullptr;
}

}  // namespace

std::int32_t assertionFailed(const char* file, std::int32_t line, const char* message) {
    file = usableText(file);
    message = usableText(message);

    if (throwMode.load())
        throw Assertion::exception(file, line, message);

    if (boxAvailable.fetch_sub(1) < 1) {
        boxAvailable.fetch_add(1);
        DETAIL::stopProcessAtOnceWin32(nestedFailureExitCode);
    }

    if (const Assertion::Hook hook = hookBeforeBox.load())
        hook();

    const std::string text = DETAIL::fatalBoxText(file, line, message);
    messageBox(text.data(), text.size(), MessageBoxButtons::OK, MessageBoxAnswer::OK, MessageBoxIcon::None, nullptr);

    if (const Assertion::Hook hook = hookBeforeExit.load())
        hook();

    DETAIL::exitProcessWin32(fatalExitCode);
}

namespace DETAIL {

std::string fatalBoxText(const char* file, std::int32_t line, const char* message) {
    std::string text = fmt::format("Error {}:{}", file ? file : "(null)", line);
    if (message) {
        text += "\n\n";
        text += message;
    }
    if (text.size() > textLimit - 1)
        text.resize(textLimit - 1);
    return text;
}

}  // namespace DETAIL

namespace Assertion {

exception::exception(const char* file, std::int32_t line, const char* message) noexcept
    : m_file(file), m_line(line), m_message(message), m_text{} {
    // Formatted once into the exception itself, so that what() stays valid and
    // unchanged for as long as this exception lives, on any thread.
    const char* shownFile = file ? file : "(null)";
    const auto end =
        message ? fmt::format_to_n(m_text, sizeof m_text - 1, "Assertion in {}:{} {}", shownFile, line, message).out
                : fmt::format_to_n(m_text, sizeof m_text - 1, "Assertion in {}:{}", shownFile, line).out;
    *end = '\0';
}

const char* exception::what() const noexcept { return m_text; }

void setThrowMode(bool on) { throwMode.store(on); }

void setHookBeforeBox(Hook hook) { hookBeforeBox.store(hook); }

void setHookBeforeExit(Hook hook) { hookBeforeExit.store(hook); }

}  // namespace Assertion

}  // namespace VM::GP
