#include "application/win32/SingleInstanceWin32.h"

#include "application/CallbackBoundary.h"
#include "application/ForwardedText.h"
#include "vm/gp/Text.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/Url.h"

#include <shellapi.h>

#include <mutex>
#include <string>

namespace VM::UIA {

namespace {

constexpr ULONG_PTR ForwardedPath = 10003;
constexpr ULONG_PTR ForwardedText = 10006;
// How long a second start waits for the first to take its argument: a first
// instance that hangs, or died leaving its marker, must not hang every later start.
constexpr UINT ForwardTimeoutMs = 5000;
// How long a second start waits for the first instance to restore its minimized window.
constexpr DWORD RestoreWaitMs = 1000;

// Decided once per process; the destructor removes a marker this process made.
class Marker {
public:
    ~Marker() {
        if (m_window && m_own)
            DestroyWindow(m_window);
    }
    void decide(const std::string& instanceName, Application* application);
    HWND window() const { return m_window; }
    bool otherInstance() const { return m_otherInstance; }

private:
    HWND m_window = nullptr;
    bool m_own = false;
    bool m_otherInstance = false;
};

Marker marker;
std::once_flag markerDecided;

void Marker::decide(const std::string& instanceName, Application* application) {
    const std::wstring title = GP::utf8ToUtf16(instanceName);
    // Message-only windows are found only under HWND_MESSAGE.
    if (const HWND found = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, title.c_str())) {
        m_window = found;
        m_otherInstance = true;
        return;
    }
    m_window = CreateWindowExW(0, L"STATIC", title.c_str(), 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!m_window)
        return;
    m_own = true;
    SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(copyDataWindowProc));
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(application));
}

bool pathExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void forwardArgument(HWND target, const wchar_t* argument) {
    const std::wstring path = argument;
    COPYDATASTRUCT data = {};
    std::string text;
    if (pathExists(path)) {
        data.dwData = ForwardedPath;
        data.cbData = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(path.c_str());
    } else {
        text = GP::utf16ToUtf8(path);
        // The first instance refuses longer texts; the expression is not run on them here either.
        if (text.size() > DETAIL::MaxForwardedTextBytes || !isUrl(text.c_str()))
            return;
        data.dwData = ForwardedText;
        data.cbData = static_cast<DWORD>(text.size() + 1);
        data.lpData = &text[0];
    }
    // The answer is not looked at, and a wait that expires gives the argument up.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, ForwardTimeoutMs,
                        &answer);
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

// The first instance's own top-level window: one of its process that a user could
// see (shown or minimized) and that no other window owns.
BOOL CALLBACK findProcessWindow(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<WindowSearch*>(context);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId != search->processId || GetWindow(hwnd, GW_OWNER))
        return TRUE;
    if (!IsWindowVisible(hwnd) && !IsIconic(hwnd))
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

void raiseWindowOfProcessOf(HWND markerWindow) {
    WindowSearch search{0, nullptr};
    GetWindowThreadProcessId(markerWindow, &search.processId);
    if (search.processId == 0)
        return;
    EnumWindows(findProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return;
    // Asynchronous: the window belongs to another process, which may not answer. A window
    // still minimized cannot take the focus, so its restore is awaited for a bounded time.
    const auto restored = [&] { return !IsIconic(search.found) && IsWindowVisible(search.found); };
    if (!restored()) {
        ShowWindowAsync(search.found, SW_RESTORE);
        for (DWORD waited = 0; !restored() && waited < RestoreWaitMs; waited += 10)
            Sleep(10);
    }
    SetForegroundWindow(search.found);
}

LRESULT handleCopyData(HWND hwnd, const COPYDATASTRUCT* data) {
    auto* application = reinterpret_cast<Application*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    const std::int32_t mode = hostMode();
    if (!application || mode == 2 || mode == 3 || mode == 5 || mode == 8 || !data || !data->lpData)
        return 0;
    switch (data->dwData) {
    case ForwardedPath: {
        std::optional<std::wstring> path = DETAIL::readForwardedPath(data->lpData, data->cbData);
        if (!path || !pathExists(*path))
            return 0;
        std::wstring* pointer = &*path;
        return application->sendEvent(EventCode::AppOpenFile, &pointer, 0) ? 1 : 0;
    }
    case ForwardedText: {
        std::optional<std::string> text = DETAIL::readForwardedText(data->lpData, data->cbData);
        if (!text || !isUrl(text->c_str()))
            return 0;
        return application->sendEvent(EventCode::AppOpenUrl, &*text, 0) ? 1 : 0;
    }
    default:
        return 0;
    }
}

}  // namespace

LRESULT CALLBACK copyDataWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    DETAIL::callGuarded("forwarded argument",
                        [&] { result = handleCopyData(hwnd, reinterpret_cast<const COPYDATASTRUCT*>(lParam)); });
    return result;
}

bool Application::isAlreadyRunning(const std::string& instanceName, std::int32_t mode) {
    Application* application = currentApplication();
    if (!application)
        return false;
    std::call_once(markerDecided, [&] { marker.decide(instanceName, application); });
    if (!marker.otherInstance())
        return false;

    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (arguments) {
        if (count < 2 && mode == 1) {
            LocalFree(arguments);
            return false;
        }
        if (count >= 2)
            forwardArgument(marker.window(), arguments[1]);
        LocalFree(arguments);
    }
    raiseWindowOfProcessOf(marker.window());
    return true;
}

namespace DETAIL {

void forgetMarkerApplication(Application* application) {
    const HWND window = marker.window();
    if (window && !marker.otherInstance() &&
        GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(application))
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

}  // namespace DETAIL

}  // namespace VM::UIA
