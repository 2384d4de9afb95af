#include "application/win32/InternalWindow.h"

#include "application/CallbackBoundary.h"
#include "vm/gp/Module.h"
#include "vm/gp/Text.h"
#include "vm/uia/Application.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <fmt/format.h>

#include <limits>
#include <utility>

namespace VM::UIA {

namespace {

InternalWindow::SetTimerFunction setTimerFunction = &SetTimer;

// How long a worker waits for the user-interface thread to set its timer; a
// request that times out is refused, and the late one then sets nothing.
constexpr UINT SetTimerWaitMs = 5000;

}  // namespace

void InternalWindow::setSetTimerFunction(SetTimerFunction function) {
    setTimerFunction = function ? function : &SetTimer;
}

const std::wstring& InternalWindow::className() {
    static const std::wstring name = GP::utf8ToUtf16(
        fmt::format("UIA_InternalWindow_{}", boost::uuids::to_string(boost::uuids::random_generator()())));
    return name;
}

InternalWindow::InternalWindow(Application* owner) : m_owner(owner), m_threadId(GetCurrentThreadId()) {
    HINSTANCE module = nullptr;
    GP::moduleHandle(module);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.cbWndExtra = 32;
    windowClass.hInstance = module;
    windowClass.lpszClassName = className().c_str();
    // A class left registered by an earlier application of this process is reused.
    SetLastError(0);
    RegisterClassW(&windowClass);
    m_hwnd =
        CreateWindowExW(0, className().c_str(), className().c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, module, nullptr);
    if (m_hwnd)
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

InternalWindow::~InternalWindow() {
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        for (const auto& entry : m_timerFunctions)
            KillTimer(m_hwnd, static_cast<UINT_PTR>(entry.first));
    }
    if (m_hwnd) {
        SetWindowLongPtrW(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
    HINSTANCE module = nullptr;
    GP::moduleHandle(module);
    UnregisterClassW(className().c_str(), module);
    // Timers and posted functions still pending are destroyed without being called.
}

bool InternalWindow::onOwnThread() const { return GetCurrentThreadId() == m_threadId; }

void InternalWindow::post(std::function<void()> f) {
    {
        std::lock_guard<std::mutex> lock(m_postedMutex);
        m_pending.push_back(std::move(f));
    }
    PostMessageW(m_hwnd, WM_USER, 0, 0);
}

void InternalWindow::runPosted() {
    // A local batch: a function that runs a nested message loop runs this again,
    // which must neither put this batch back nor move the function still running.
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_postedMutex);
        m_pending.swap(batch);
    }
    // Without the lock, so that a function may post again (to the next batch).
    for (std::function<void()>& f : batch)
        DETAIL::callGuarded("posted function", [&f] { f(); });
}

std::uint64_t InternalWindow::startTimer(std::int64_t intervalMicroseconds, std::function<void()> f) {
    std::int64_t ms = intervalMicroseconds / 1000;
    if (ms < 0)
        ms = 0;
    if (ms > USER_TIMER_MAXIMUM)
        ms = USER_TIMER_MAXIMUM;
    std::uint64_t id;
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        id = m_nextTimerId++;
        m_timerFunctions.emplace(id, std::move(f));
    }
    // From another thread the request waits for its answer: an id whose SetTimer
    // failed would never fire and would keep its function.
    DWORD_PTR answer = 0;
    const bool set = onOwnThread()
                         ? setTimerNow(id, static_cast<UINT>(ms))
                         : SendMessageTimeoutW(m_hwnd, SetTimerMessage, static_cast<WPARAM>(id),
                                               static_cast<LPARAM>(ms), SMTO_NORMAL, SetTimerWaitMs, &answer) != 0 &&
                               answer == 1;
    if (!set) {
        // Never hand out an id for a timer that will not fire.
        std::lock_guard<std::mutex> lock(m_timerMutex);
        m_timerFunctions.erase(id);
        return Application::InvalidTimerId;
    }
    return id;
}

bool InternalWindow::setTimerNow(std::uint64_t id, UINT milliseconds) {
    {
        // Stopped before the request arrived: nothing to set.
        std::lock_guard<std::mutex> lock(m_timerMutex);
        if (m_timerFunctions.find(id) == m_timerFunctions.end())
            return true;
    }
    return setTimerFunction(m_hwnd, static_cast<UINT_PTR>(id), milliseconds, nullptr) != 0;
}

void InternalWindow::stopTimer(std::uint64_t id) {
    {
        // Erased first: from another thread, a request to set it still queued then sets nothing.
        std::lock_guard<std::mutex> lock(m_timerMutex);
        m_timerFunctions.erase(id);
    }
    if (onOwnThread())
        KillTimer(m_hwnd, static_cast<UINT_PTR>(id));
    else
        PostMessageW(m_hwnd, KillTimerMessage, static_cast<WPARAM>(id), 0);
}

void InternalWindow::fireTimer(std::uint64_t id) {
    std::function<void()> f;
    {
        std::lock_guard<std::mutex> lock(m_timerMutex);
        const auto found = m_timerFunctions.find(id);
        if (found == m_timerFunctions.end()) {
            // Refused or stopped while its SetTimer was on the way: it must not fire again.
            KillTimer(m_hwnd, static_cast<UINT_PTR>(id));
            return;
        }
        f = std::move(found->second);
        m_timerFunctions.erase(found);
    }
    // Killed first: a nested message loop inside f must not see it again.
    KillTimer(m_hwnd, static_cast<UINT_PTR>(id));
    DETAIL::callGuarded("one-shot timer", [&f] { f(); });
}

LRESULT CALLBACK InternalWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        return 1;
    auto* self = reinterpret_cast<InternalWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
        switch (message) {
        case WM_TIMER:
            self->fireTimer(static_cast<std::uint64_t>(wParam));
            return 1;
        case WM_USER:
            self->runPosted();
            return 1;
        case SetTimerMessage:
            return self->setTimerNow(static_cast<std::uint64_t>(wParam), static_cast<UINT>(lParam)) ? 1 : 0;
        case KillTimerMessage:
            KillTimer(hwnd, static_cast<UINT_PTR>(wParam));
            return 1;
        default:
            break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace VM::UIA
