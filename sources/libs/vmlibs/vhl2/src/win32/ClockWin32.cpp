#include "vm/vhl2/Clock.h"

#include <windows.h>
#include <timeapi.h>

namespace VM::VHL2 {

namespace {

// Sleep is the platform's own wait: the C++ library's sleep adds its own overhead to each
// of the download's many short polls. Sleep rounds up to the system tick (15.6 ms by
// default) unless the timer resolution is raised, which the download does for its length.
class SystemClock final : public Clock {
public:
    SystemClock() {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        m_frequency = uint64_t(frequency.QuadPart);
    }
    uint64_t nowMs() override {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        return uint64_t(now.QuadPart) * 1000 / m_frequency;
    }
    void sleepMs(uint32_t ms) override {
        if (ms != 0)
            Sleep(ms);
    }
    void beginFineSleeps() override { timeBeginPeriod(1); }
    void endFineSleeps() override { timeEndPeriod(1); }

private:
    uint64_t m_frequency;  // counts per second
};

}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace VM::VHL2
