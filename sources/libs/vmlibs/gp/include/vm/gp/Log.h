#pragma once
// Named log channels whose lines go to the debugger output (or a console).
//
// A channel beginning with '+', and the unnamed (null or empty) channel, is always
// written; other channels only as the mode and the enabled names say.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace VM::GP::Log {

enum class Mode : std::int32_t {
    PlusOnly = 0,     // only '+' channels
    Listed = 1,       // channels matching an enabled name, with or without a leading '-'
    AllButMinus = 2,  // every channel without '-'; '-' channels only when they match
};

bool isEnabled(const char* channel);

// Writes "channel: message\n" (the channel without its '+' or '-') when enabled.
void write(const char* channel, const char* message, std::size_t length);

// Empties the enabled names; called at the runtime library's exit.
void exit();

void setMode(Mode mode);

// A name enables itself and its sub-channels: "GP" enables "GP" and "GP.Volume", not "GPX".
void setEnabledNames(std::set<std::string> names);

// A console handle (HANDLE) to write to in place of the debugger output; null for none.
void setConsole(void* handle);

// Receives every written line in place of the console and the debugger; empty restores them.
using Output = std::function<void(const std::wstring& line)>;
void setOutput(Output output);

}  // namespace VM::GP::Log
