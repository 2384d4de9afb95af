/*
 * Formats a log message at most once and sends it to several outputs. It goes to the stream chosen
 * by logLevelThreshold and to an attached debugger. When no stream is set, levels 2 and 3 also go
 * to the event log held in logEventLogHandle. Only stream writes are serialised by logOutputMutex.
 */
#include "vm/vhl2/DeviceLog.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace VM::VHL2 {

uint32_t logLevelThreshold = 2;
std::array<std::ostream*, 5> logStreams{};
std::mutex logOutputMutex;
void* logEventLogHandle = nullptr;
std::set<std::string> logCategories;

bool isLogCategoryEnabled(const char* name) { return name && logCategories.count(name) != 0; }

void logMessage(uint8_t level, const char* format, ...) {
    // Output is capped at 1023 characters plus the terminating NUL; vsnprintf cuts off longer
    // text.
    char text[1024];
    bool formatted = false;
    va_list arguments;
    va_start(arguments, format);
    // Formatted once, when some output wants it; longer text is cut.
    auto formatText = [&] {
        // The flag keeps the va_list from being consumed twice.
        if (!formatted)
            std::vsnprintf(text, sizeof text, format, arguments);
        formatted = true;
    };

    std::ostream* stream = logLevelThreshold < logStreams.size() ? logStreams[logLevelThreshold] : nullptr;
    if (stream) {
        formatText();
        std::lock_guard<std::mutex> guard(logOutputMutex);
        *stream << text;
        stream->flush();
    }
    if (IsDebuggerPresent()) {
        formatText();
        OutputDebugStringA(text);
    }
    if (!stream && (level == 2 || level == 3)) {
        formatText();
        if (logEventLogHandle) {
            const char* strings[1] = {text};
            ReportEventA(static_cast<HANDLE>(logEventLogHandle), EVENTLOG_ERROR_TYPE, 0,
                         level == 2 ? 0xC0000102 : 0xC0000103, nullptr, 1, 0, strings, nullptr);
        }
    }
    va_end(arguments);
}

}  // namespace VM::VHL2
