#pragma once
// How much one call raises the process's peak memory: the budget of outside
// input is a bound on the whole process, so the tests measure the process, not
// one library's allocations.

#include <windows.h>

#include <psapi.h>

#include <cstdint>

namespace PeakMemory {

// The peak of memory in use, resident (the working set) or committed, whichever is higher.
inline std::uint64_t peak() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.PeakWorkingSetSize > counters.PeakPagefileUsage ? counters.PeakWorkingSetSize
                                                                    : counters.PeakPagefileUsage;
}

// Under Wine the process is a Linux process whose peak of resident memory can
// be reset, so that the peak is the measured call's alone. Elsewhere the
// measure only sees a rise above what the process used before.
inline void resetPeak() {
    const HANDLE file = CreateFileA("Z:\\proc\\self\\clear_refs", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, "5", 1, &written, nullptr);
    CloseHandle(file);
}

// The rise of the peak over the scope's life.
class Scope {
public:
    Scope() {
        resetPeak();
        m_before = peak();
    }
    std::uint64_t added() const {
        const std::uint64_t now = peak();
        return now > m_before ? now - m_before : 0;
    }

private:
    std::uint64_t m_before = 0;
};

}  // namespace PeakMemory
