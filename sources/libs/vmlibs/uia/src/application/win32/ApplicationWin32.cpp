// The application's Win32 side: its hidden window and the message loop.
#include "vm/uia/Application.h"

#include "application/CallbackBoundary.h"
#include "vm/uia/WindowingDragDropDelegate.h"
#include "application/win32/InternalWindow.h"
#include "application/win32/SingleInstanceWin32.h"
#include "vm/uia/Keyboard.h"

#include <windows.h>

namespace VM::UIA {

// The internal window is owned by the application and is deleted in the destructor.
Application::Application() {
    setDragDropDelegate(std::make_unique<WindowingDragDropDelegate>());
    m_internalWindow = new InternalWindow(this);
}

Application::~Application() {
    // The application is forgotten first, so single-instance forwarding no longer reaches this
    // object while it is torn down.
    DETAIL::forgetMarkerApplication(this);
    delete m_internalWindow;
}

std::int32_t Application::run() {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // A result of 0 means WM_QUIT and -1 means an error; both end the loop with 0.
        if (got == 0 || got == -1)
            return 0;
        // A flood of posted messages comes before WM_TIMER: catch the tick up.
        if (msg.message - WM_USER <= 0x7FFFu - WM_USER)
            DETAIL::callGuarded("event timer catch-up", [this] { m_timers.tickIfLate(); });
        if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
            ensureKeyCharacters();
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        // The flag is checked after each dispatch, so a quit requested inside a handler posts
        // WM_QUIT and the next GetMessageW ends the loop.
        if (m_quitRequested)
            PostQuitMessage(0);
    }
}

void Application::postToMainThread(std::function<void()> f) { m_internalWindow->post(std::move(f)); }

std::uint64_t Application::startTimer(std::int64_t intervalMicroseconds, std::function<void()> f) {
    return m_internalWindow->startTimer(intervalMicroseconds, std::move(f));
}

void Application::stopTimer(std::uint64_t id) { m_internalWindow->stopTimer(id); }

}  // namespace VM::UIA
