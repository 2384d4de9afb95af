#pragma once
// The operating-system side of the event-timer manager: a periodic call of
// EventTimerManager::tick on the user-interface thread.

#include <cstdint>

namespace VM::UIA {

class AbstractEventTimerManagerOsBridge {
public:
    virtual ~AbstractEventTimerManagerOsBridge() = default;
    // Ignored while running.
    virtual void start(std::int32_t periodMs) = 0;
    virtual void stop() = 0;
    virtual void captureDpiContext() {}
};

}  // namespace VM::UIA
