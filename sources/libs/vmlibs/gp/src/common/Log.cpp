/*
 * Filters log lines by channel and sends them to a replaceable output or, when none is set, to the
 * console handle. A channel that is null, empty or starts with '+' is always written; other
 * channels depend on the mode and on the set of enabled names, matched on whole dotted segments.
 * write formats "channel: message" plus a newline as UTF-16.
 */
#include "vm/gp/Log.h"

#include "vm/gp/Text.h"
#include "win32/LogWin32.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace VM::GP::Log {

namespace {

std::atomic<Mode> mode{Mode::PlusOnly};
std::atomic<void*> console{nullptr};

// Any thread may log while another changes the names or the output.
std::mutex namesMutex;
std::set<std::string> enabledNames;

std::mutex outputMutex;
Output output;

// Some enabled name is the channel itself or a dotted prefix of it.
bool matchesEnabledName(const char* channel) {
    const std::size_t length = std::strlen(channel);
    std::lock_guard<std::mutex> lock(namesMutex);
    for (const std::string& name : enabledNames) {
        // Example: the name "audio" matches "audio" and "audio.mix" but not "audiox"; empty names
        // never match.
        if (name.empty() || name.size() > length || name.compare(0, name.size(), channel, name.size()) != 0)
            continue;
        const char next = channel[name.size()];
        if (next == '\0' || next == '.')
            return true;
    }
    return false;
}

}  // namespace

bool isEnabled(const char* channel) {
    if (!channel || channel[0] == '\0' || channel[0] == '+')
        return true;
    // Listed writes only named channels, with or without '-'; AllButMinus writes everything except
    // '-' channels that are not named; any other mode writes only the always-on channels.
    switch (mode.load()) {
    case Mode::Listed:
        if (channel[0] == '-')
            ++channel;
        return matchesEnabledName(channel);
    case Mode::AllButMinus:
        if (channel[0] != '-')
            return true;
        return matchesEnabledName(channel + 1);
    default:
        return false;
    }
}

void write(const char* channel, const char* message, std::size_t length) {
    if (!isEnabled(channel))
        return;

    std::wstring line;
    if (channel) {
        if (channel[0] == '+' || channel[0] == '-')
            ++channel;
        if (channel[0] != '\0') {
            line = utf8ToUtf16(channel);
            line += L": ";
        }
    }
    if (message && length > 0)
        line += utf8ToUtf16(std::string(message, length));
    line += L'\n';

    Output out;
    {
        std::lock_guard<std::mutex> lock(outputMutex);
        // The output is copied and then called outside the lock, so a slow output does not block
        // setOutput or other writers.
        out = output;
    }
    if (out)
        out(line);
    else
        DETAIL::writeLogLineWin32(console.load(), line);
}

// Only the names are cleared; the mode, console and output stay as they are.
void exit() {
    std::lock_guard<std::mutex> lock(namesMutex);
    enabledNames.clear();
}

void setMode(Mode newMode) { mode.store(newMode); }

void setEnabledNames(std::set<std::string> names) {
    std::lock_guard<std::mutex> lock(namesMutex);
    enabledNames = std::move(names);
}

void setConsole(void* handle) { console.store(handle); }

void setOutput(Output newOutput) {
    std::lock_guard<std::mutex> lock(outputMutex);
    output = std::move(newOutput);
}

}  // namespace VM::GP::Log
