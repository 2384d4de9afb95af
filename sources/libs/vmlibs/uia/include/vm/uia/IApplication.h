#pragma once
// What the application module sees of its application.

#include <cstdint>
#include <functional>

namespace VM::UIA {

class AppModule;

class IApplication {
public:
    virtual ~IApplication() = default;

    // Null unbinds.
    virtual void setModule(AppModule* module) = 0;
    // The message loop; returns 0 when it ends.
    virtual std::int32_t run() = 0;
    virtual bool init() = 0;
    virtual void exit(bool initResult) = 0;
    virtual void requestQuit() = 0;
    // From any thread: f runs on the user-interface thread, in posting order.
    virtual void postToMainThread(std::function<void()> f) = 0;
    virtual void setTimerInterval(std::int32_t ms) = 0;
    virtual std::int32_t timerInterval() = 0;
    // A one-shot timer; the id stops it.
    virtual std::uint64_t startTimer(std::int64_t intervalMicroseconds, std::function<void()> f) = 0;
    virtual void stopTimer(std::uint64_t id) = 0;
};

}  // namespace VM::UIA
