/*
 * Application routes commands from its main window into handleEvent, which acts only on the Quit
 * command. It first asks AppQuitQuery through a nested call, then destroys the main window and
 * sets the quit flag. The main window is a raw pointer set once by setMainWindow and cleared
 * either by mainWindowDestroyed or by the quit path. init and exit build and clear the shared
 * monitor list, and the host queries return fixed standalone values.
 */
#include "vm/uia/Application.h"

#include "application/MainWindowLink.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/Monitors.h"

namespace VM::UIA {

bool Application::sendEvent(std::int32_t code, void* data, std::uint64_t) {
    // The context is ignored and the main window is used as the source; with no main window,
    // windowBaseOf yields a null source.
    return dispatchEvent(code, data, DETAIL::windowBaseOf(m_mainWindow));
}

bool Application::dispatchEvent(std::int32_t code, void* data, WindowBase* source) {
    WindowBase* sourceWindow = source;
    // The context carries the address of a local pointer to the source window, so it is valid only
    // for the duration of this call.
    return handleEvent(code, data, reinterpret_cast<std::uintptr_t>(&sourceWindow));
}

bool Application::handleEvent(std::int32_t code, void* data, std::uint64_t context) {
    if (code != EventCode::Command || !data)
        return false;
    if (static_cast<const CommandEventData*>(data)->commandId != CommandId::Quit)
        return false;

    bool allow = true;
    // The query reuses the same context. In this class the nested call returns at the first check,
    // since its code is not Command. A handler that clears allow vetoes the quit.
    handleEvent(EventCode::AppQuitQuery, &allow, context);
    // A vetoed quit still counts as handled.
    if (!allow)
        return true;
    if (StandaloneWindow* window = m_mainWindow) {
        // The pointer is cleared before destroying, so a mainWindowDestroyed reached during
        // destruction finds no match and the field never points at a destroyed window.
        m_mainWindow = nullptr;
        DETAIL::destroyWindow(*window);
    }
    m_quitRequested = true;
    return true;
}

void Application::setModule(AppModule* module) { m_module = module; }

bool Application::init() {
    DETAIL::buildMonitorList();
    return true;
}

void Application::exit(bool) { DETAIL::clearMonitorList(); }

void Application::requestQuit() {
    m_quitRequested = true;
    // Posting Quit to the main window makes the veto query and window teardown in handleEvent run
    // as well.
    if (m_mainWindow)
        DETAIL::postCommandToWindow(*m_mainWindow, CommandId::Quit);
}

void Application::setTimerInterval(std::int32_t ms) { m_timers.setTick(ms); }

std::int32_t Application::timerInterval() { return m_timers.tickMs(); }

std::string Application::hostTypeName() { return "Standalone"; }

std::uintptr_t Application::hostHandle() { return 0; }

std::string Application::hostApplicationName() { return std::string(); }

void Application::onSystemSuspend() {}

void Application::onSystemResume() {}

void Application::setName(const char* name) { m_name = name ? name : ""; }

void Application::setMainWindow(StandaloneWindow* window) {
    // Only the first main window is kept; later calls do nothing until the current one is cleared.
    if (!m_mainWindow)
        m_mainWindow = window;
}

void Application::mainWindowDestroyed(StandaloneWindow* window) {
    if (window && m_mainWindow == window)
        m_mainWindow = nullptr;
}

}  // namespace VM::UIA
