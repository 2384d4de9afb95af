#pragma once
// The device library's own levelled log, separate from the runtime services' channels.
// Callers gate: level 1 needs threshold <= 1 and an enabled category, level 2 needs
// threshold <= 2.

#include <array>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <string>

namespace VM::VHL2 {

extern uint32_t logLevelThreshold;               // 2
extern std::array<std::ostream*, 5> logStreams;  // one per threshold value, all empty
extern std::mutex logOutputMutex;                // serialises stream writes
extern void* logEventLogHandle;                  // event-log handle for levels 2 and 3
extern std::set<std::string> logCategories;      // enabled level-1 categories

bool isLogCategoryEnabled(const char* name);

// printf-style; the text is cut to 1023 bytes.
void logMessage(uint8_t level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace VM::VHL2
