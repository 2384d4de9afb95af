/*
 * Asynchronous events go through a hidden message-only window whose procedure takes WM_COMMAND,
 * with the event code in wParam and the target id in lParam. The id is looked up in a registry of
 * targets under a recursive mutex, and the event is sent to the target found. init creates the
 * registry and, unless noWindow is set, the window and its class; shutdown tears all three down.
 */
#include "vm/uia/AsyncEventTargets.h"

#include "application/CallbackBoundary.h"
#include "vm/gp/Text.h"
#include "vm/uia/EventTarget.h"

#include <windows.h>

#include <fmt/format.h>

#include <map>
#include <memory>
#include <mutex>

namespace VM::UIA {

namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::map<std::uint32_t, EventTarget*> targets;
};

// Exit-time destruction frees a registry that is still there at process exit.
std::unique_ptr<Registry> registry;
HWND window = nullptr;
ATOM classAtom = 0;

LRESULT CALLBACK asyncWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Every message other than WM_COMMAND gets default handling.
    if (message != WM_COMMAND)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    const auto code = static_cast<std::uint32_t>(wParam);
    const auto id = static_cast<std::uint32_t>(lParam);
    DETAIL::callGuarded("asynchronous event", [code, id] { dispatchAsyncEvent(code, id); });
    // The procedure returns 1 whether the target was found, missing, or threw.
    return 1;
}

}  // namespace

bool initAsyncEventTargets(bool noWindow) {
    // The registry is replaced on every call, even when the window already exists.
    registry = std::make_unique<Registry>();
    if (noWindow || window)
        return true;

    // The registry's address makes the class name unique to each loaded copy of the library.
    const std::wstring className =
        GP::utf8ToUtf16(fmt::format("VMAsyncEventTargetWndClass{:p}", static_cast<const void*>(&registry)));
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = asyncWindowProc;
    windowClass.lpszClassName = className.c_str();
    classAtom = RegisterClassW(&windowClass);
    window = CreateWindowExW(0, className.c_str(), L"AsyncEventTargetWindow", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
    return true;
}

void shutdownAsyncEventTargets() {
    registry.reset();
    if (window) {
        DestroyWindow(window);
        window = nullptr;
    }
    if (classAtom) {
        UnregisterClassW(reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(classAtom)), nullptr);
        classAtom = 0;
    }
}

bool dispatchAsyncEvent(std::uint32_t code, std::uint32_t targetId) {
    Registry* current = registry.get();
    // After shutdown there is no registry, so nothing is dispatched.
    if (!current)
        return false;
    // The mutex is recursive, so the same thread may lock it again from within sendEvent.
    std::lock_guard<std::recursive_mutex> lock(current->mutex);
    const auto found = current->targets.find(targetId);
    if (found == current->targets.end())
        return false;
    return found->second->sendEvent(static_cast<std::int32_t>(code), nullptr, 0);
}

}  // namespace VM::UIA
