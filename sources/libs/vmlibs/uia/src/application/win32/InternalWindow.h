#pragma once
// The application's hidden window: other threads post function calls through it,
// and one-shot timers fire through it, on the user-interface thread.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace VM::UIA {

class Application;

class InternalWindow {
public:
    // On the user-interface thread: the window belongs to the creating thread.
    explicit InternalWindow(Application* owner);
    ~InternalWindow();

    InternalWindow(const InternalWindow&) = delete;
    InternalWindow& operator=(const InternalWindow&) = delete;

    void post(std::function<void()> f);
    std::uint64_t startTimer(std::int64_t intervalMicroseconds, std::function<void()> f);
    void stopTimer(std::uint64_t id);
    void fireTimer(std::uint64_t id);

    HWND hwnd() const { return m_hwnd; }
    // "UIA_InternalWindow_" and a random UUID, formed once per process.
    static const std::wstring& className();

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // SetTimer of every internal window; tests put a failing one in. Null restores SetTimer.
    using SetTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
    static void setSetTimerFunction(SetTimerFunction function);

private:
    // Private messages of the window: a timer requested from another thread is set
    // (or killed) here, on the thread that owns the window.
    static constexpr UINT SetTimerMessage = WM_USER + 1;
    static constexpr UINT KillTimerMessage = WM_USER + 2;

    void runPosted();
    bool setTimerNow(std::uint64_t id, UINT milliseconds);
    bool onOwnThread() const;

    Application* m_owner;
    HWND m_hwnd = nullptr;
    DWORD m_threadId;
    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_pending;
    std::mutex m_timerMutex;
    std::map<std::uint64_t, std::function<void()>> m_timerFunctions;
    std::uint64_t m_nextTimerId = 0;
};

}  // namespace VM::UIA
