#pragma once
// The one application object of the process: the user-interface thread's message
// loop, the quit protocol, the event-timer manager, posted calls and one-shot
// timers. Windows hand it the events they do not handle.

#include "vm/uia/AcceleratorManagerImpl.h"
#include "vm/uia/EventTarget.h"
#include "vm/uia/EventTimerManager.h"
#include "vm/uia/HMenu.h"
#include "vm/uia/IApplication.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VM::UIA {

class AppModule;
class InternalWindow;
class StandaloneWindow;
class WindowBase;

class Application : public EventTarget, public IApplication {
public:
    Application();
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Ignores the context: dispatchEvent with the main window as source.
    bool sendEvent(std::int32_t code, void* data, std::uint64_t context) override;
    // Answers the quit command 30002 (Command event); nothing else.
    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;

    void setModule(AppModule* module) override;
    std::int32_t run() override;
    // Builds the monitor list on the first call.
    bool init() override;
    // Empties the monitor list.
    void exit(bool initResult) override;
    // Sets the quit flag and posts the quit command to the main window.
    void requestQuit() override;
    void postToMainThread(std::function<void()> f) override;
    void setTimerInterval(std::int32_t ms) override;
    std::int32_t timerInterval() override;
    // From any thread: the timer is set on the user-interface thread, so every id
    // names a timer that fires once unless stopped. Ids count up from 0;
    // InvalidTimerId when the timer cannot be set.
    std::uint64_t startTimer(std::int64_t intervalMicroseconds, std::function<void()> f) override;
    void stopTimer(std::uint64_t id) override;

    virtual std::string hostTypeName();
    virtual std::uintptr_t hostHandle();
    virtual std::string hostApplicationName();
    // handleEvent with the context word set to the address of a variable holding source.
    virtual bool dispatchEvent(std::int32_t code, void* data, WindowBase* source);
    virtual void onSystemSuspend();
    virtual void onSystemResume();

    // Null stores an empty name.
    void setName(const char* name);
    const std::string& name() const { return m_name; }
    // Called for every top-level window created; the first one stays the main
    // window until mainWindowDestroyed names it (or the quit protocol destroys it).
    void setMainWindow(StandaloneWindow* window);
    void mainWindowDestroyed(StandaloneWindow* window);
    StandaloneWindow* mainWindow() const { return m_mainWindow; }
    AppModule* module() const { return m_module; }
    bool isQuitRequested() const { return m_quitRequested; }
    bool isDpiAware() const { return m_dpiAware; }
    EventTimerManager& timers() { return m_timers; }
    // Given to every new top-level window when it holds a menu.
    HMenuBar& menuBar() { return m_menuBar; }
    // Looked up on key messages in host mode 1 only.
    AcceleratorManagerImplMap& accelerators() { return m_accelerators; }

    // The single-instance guard: true when another instance runs and this one must
    // not start (its first argument has then been forwarded to that instance).
    static bool isAlreadyRunning(const std::string& instanceName, std::int32_t mode);

    static constexpr std::uint64_t InvalidTimerId = ~std::uint64_t{0};

private:
    InternalWindow* m_internalWindow = nullptr;
    AppModule* m_module = nullptr;
    std::string m_name;
    StandaloneWindow* m_mainWindow = nullptr;
    bool m_quitRequested = false;
    bool m_dpiAware = false;
    EventTimerManager m_timers;
    HMenuBar m_menuBar;
    AcceleratorManagerImplMap m_accelerators;
};

}  // namespace VM::UIA
