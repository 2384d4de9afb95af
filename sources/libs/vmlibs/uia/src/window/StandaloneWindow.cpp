#include "vm/uia/StandaloneWindow.h"

#include "window/StandaloneWindowFactory.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/WindowImpl.h"

namespace VM::UIA {

StandaloneWindow::~StandaloneWindow() {
    if (Application* application = currentApplication())
        application->mainWindowDestroyed(this);
}

bool StandaloneWindow::handleEvent(std::int32_t code, void* data, std::uint64_t) {
    Application* application = currentApplication();
    if (!application)
        return false;
    if (code == EventCode::WindowDestroyed) {
        if (application->isQuitRequested())
            return false;
        application->requestQuit();
        return true;
    }
    const bool isClose = code == EventCode::WindowClose;
    const bool isDrag = code >= EventCode::FirstDragEvent && code <= EventCode::LastDragEvent;
    if (!isClose && !isDrag)
        return false;
    // The handler may destroy this window, or delete it: from here on only locals.
    DETAIL::MessageScope scope(m_impl);
    if (isDrag)
        return application->dispatchEvent(code, data, this);
    bool allow = true;
    application->dispatchEvent(EventCode::AppQuitQuery, &allow, this);
    if (data)
        *static_cast<bool*>(data) = allow;
    return true;
}

bool StandaloneWindow::create(const WindowParams& params) {
    if (m_impl)
        return true;
    // The implementation is in place before the first message of the native window.
    DETAIL::WindowImpl* impl = DETAIL::newStandaloneWindowImpl(*this);
    m_impl = impl;
    // A creation handler may destroy the window, and an auto-delete window would
    // then be freed before CreateWindowExW returns: the scope defers that to its
    // end, and a window that is already gone cleared m_impl.
    DETAIL::MessageScope scope(impl);
    if (!DETAIL::createStandaloneNativeWindow(*impl, params) || !m_impl)
        return false;
    if (Application* application = currentApplication()) {
        application->setMainWindow(this);
        if (application->menuBar().handle())
            m_impl->setMenuBar(application->menuBar());
    }
    return true;
}

void StandaloneWindow::setAutoDelete(bool autoDelete) {
    m_autoDelete = autoDelete;
    if (m_impl)
        m_impl->setDeletesOwner(autoDelete);
}

bool StandaloneWindow::updateLayered(const Picture& picture) {
    return m_layered && m_impl && m_impl->updateLayered(picture);
}

}  // namespace VM::UIA
