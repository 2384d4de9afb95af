#include "vm/gp/DeviceNotification.h"

#include "common/DeviceNotificationDelivery.h"
#include "vm/gp/Application.h"

#include <windows.h>
#include <dbt.h>

#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <cwchar>
#include <string>

namespace VM::GP {

namespace {

// The window lives on the thread that starts the library, which alone creates
// and destroys it; listeners may be added from any thread, hence the atomic flag.
std::atomic<bool> windowExists{false};
ATOM classAtom = 0;
HWND window = nullptr;
HDEVNOTIFY deviceNotification = nullptr;
std::wstring className;

std::wstring widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// "VM-XXXX-DeviceNotificationWindow", XXXX the application code.
std::wstring windowName() {
    const std::uint32_t code = applicationCode();
    std::wstring name = L"VM-";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<unsigned char>(code >> shift);
        name += c < 32 ? L'?' : static_cast<wchar_t>(c);
    }
    return name + L"-DeviceNotificationWindow";
}

// The window's title is well known, so any process can send it a record: each is
// read only within the size it states, and only when that holds what its type needs.
bool holdsVolume(const DEV_BROADCAST_HDR& header) {
    return header.dbch_size >= offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) + sizeof(DWORD);
}

bool holdsDeviceInterface(const DEV_BROADCAST_HDR& header) {
    // The name must end within the record: listeners read it up to its NUL.
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    if (header.dbch_size < nameOffset + sizeof(wchar_t))
        return false;
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(&header);
    const std::size_t units = (header.dbch_size - nameOffset) / sizeof(wchar_t);
    return std::wmemchr(record->dbcc_name, L'\0', units) != nullptr;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        const bool removed = wParam == DBT_DEVICEREMOVECOMPLETE;
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
        if (header && header->dbch_size >= sizeof(DEV_BROADCAST_HDR)) {
            switch (header->dbch_devicetype) {
            case DBT_DEVTYP_VOLUME:
                if (holdsVolume(*header))
                    DETAIL::deliverVolumeChange(removed,
                                                reinterpret_cast<const DEV_BROADCAST_VOLUME*>(header)->dbcv_unitmask);
                break;
            case DBT_DEVTYP_DEVICEINTERFACE:
                if (holdsDeviceInterface(*header))
                    DETAIL::deliverDeviceInterfaceChange(removed, header);
                break;
            default:
                DETAIL::deliverDeviceChange(removed);
                break;
            }
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void releaseWindow() {
    if (deviceNotification)
        UnregisterDeviceNotification(deviceNotification);
    if (window)
        DestroyWindow(window);
    if (classAtom)
        UnregisterClassW(className.c_str(), nullptr);
    deviceNotification = nullptr;
    window = nullptr;
    classAtom = 0;
}

bool createWindow() {
    // The flag's address makes the class name unique to the module that holds the library.
    className = widen(fmt::format("VMDeviceNotificationWndClass{:p}", static_cast<const void*>(&windowExists)));

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.lpszClassName = className.c_str();
    classAtom = RegisterClassW(&windowClass);
    if (!classAtom)
        return false;

    window =
        CreateWindowExW(0, className.c_str(), windowName().c_str(), 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (window) {
        DEV_BROADCAST_DEVICEINTERFACE_W filter = {};
        filter.dbcc_size = sizeof(filter);
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        deviceNotification = RegisterDeviceNotificationW(
            window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
    }
    if (!window || !deviceNotification) {
        releaseWindow();
        return false;
    }
    return true;
}

}  // namespace

namespace DETAIL {

bool notificationWindowExists() { return windowExists.load(); }

}  // namespace DETAIL

namespace DeviceNotification {

bool ensureWindow() {
    if (!windowExists.load())
        windowExists.store(createWindow());
    return windowExists.load();
}

void destroyWindow() {
    if (!windowExists.load())
        return;
    releaseWindow();
    windowExists.store(false);
}

}  // namespace DeviceNotification

}  // namespace VM::GP
