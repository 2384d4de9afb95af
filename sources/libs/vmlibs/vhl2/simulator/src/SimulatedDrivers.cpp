/*
 * Simulates SetupAPI enumeration, device handles, DeviceIoControl with overlapped completion, and
 * HID queries over a set of simulated controllers, all under one mutex. A unit's present
 * interfaces are derived on demand from its identity, its mode and an optional device-driver
 * class, so a mode change renames its paths. A handle remembers its unit's generation, and each
 * return to the bus raises that generation, so older handles fail with device-not-connected. One
 * thread completes delayed overlapped requests and brings back units on the system clock; the
 * other delivers queued arrivals and removals without holding the lock.
 */
#include "vm/vhl2sim/SimulatedDrivers.h"

#include "vm/vhl2/DeviceGuids.h"
#include "vm/vhl2sim/DeviceIdText.h"

#include <dbt.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace VM::VHL2::SIM {

namespace {

// OVERLAPPED.Internal while a request is pending, and for a finished one.
constexpr ULONG_PTR statusPending = 0x103;
// Success is 0; an error gets the top bits set, and errorOfStatus masks them off again. For
// example, 31 becomes 0xE000001F and then 31 again.
constexpr ULONG_PTR finishedStatus(DWORD error) { return error ? 0xE0000000u | error : 0; }
constexpr DWORD errorOfStatus(ULONG_PTR status) { return DWORD(status & 0x0FFFFFFF); }

constexpr GUID hidClassGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The lower-case braced form is 38 characters plus the terminator, which fits the 40-wide buffer.
std::wstring guidText(const GUID& guid) {
    wchar_t text[40];
    std::swprintf(text, 40, L"{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(guid.Data1), unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                  guid.Data4[7]);
    return text;
}

// Widens byte by byte, which matches UTF-8 only for ASCII text.
std::wstring utf16Ascii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Sets the thread's last error and returns FALSE, the way the Win32 calls report failure.
BOOL failWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The runtime services' notification windows are titled "VM-<code>-DeviceNotificationWindow".
std::vector<HWND> notificationWindows() {
    std::vector<HWND> windows;
    // Only windows of this process are taken. The title is read up to 127 characters, must start
    // with "VM-", must end with the suffix, and must be longer than the suffix.
    EnumWindows(
        [](HWND window, LPARAM found) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process != GetCurrentProcessId())
                return TRUE;
            wchar_t title[128] = {};
            GetWindowTextW(window, title, 128);
            const std::wstring text = title;
            const std::wstring suffix = L"-DeviceNotificationWindow";
            if (text.size() > suffix.size() && text.compare(0, 3, L"VM-") == 0 &&
                text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
                reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// A window thread that does not take its messages within this time misses the broadcast.
constexpr UINT broadcastTimeoutMs = 5000;

}  // namespace

// The threads are declared last among the members, so every member they use is constructed before
// they start.
SimulatedDrivers::SimulatedDrivers()
    : m_completer([this] { completionLoop(); }), m_notifier([this] { notificationLoop(); }) {}

// Under the lock, pending requests are aborted and undelivered notifications dropped, and
// m_stopping makes both loops leave on their next check. All three conditions are notified so no
// loop stays waiting. The completer is joined first because it never blocks outside the lock.
SimulatedDrivers::~SimulatedDrivers() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
        for (tPending& request : m_pending)
            complete(request, true);
        m_pending.clear();
        m_notifications.clear();
    }
    m_changed.notify_all();
    m_completed.notify_all();
    m_notificationQueued.notify_all();
    m_completer.join();
    // The notifier may be sending to a window of this thread: take its message meanwhile.
    while (!m_notifierFinished.load()) {
        MSG message;
        // Peeking lets a message the notifier is sending to a window of this thread reach that
        // window, so the notifier's send can return.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(1);
    }
    m_notifier.join();
}

// The controller is built before the lock is taken. The unit starts present at generation 0, and
// no arrival is broadcast. Units are never taken out of m_units, so the returned reference stays
// valid while the drivers exist.
SimulatedController& SimulatedDrivers::plugIn(const SimulatedController::tIdentity& identity) {
    auto unit = std::make_unique<tUnit>();
    unit->controller = std::make_unique<SimulatedController>(identity);
    std::lock_guard<std::mutex> guard(m_lock);
    m_units.push_back(std::move(unit));
    return *m_units.back()->controller;
}

// An absent unit is left alone. A present one leaves with no return planned.
void SimulatedDrivers::unplug(SimulatedController& controller) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& unit : m_units) {
        if (unit->controller.get() == &controller && unit->present)
            leaveBus(*unit, false, interfacesOf(unit.get()));
    }
}

// A present unit leaves first, so both the removal and the arrival go out and its old handles die;
// an absent unit simply comes back, and any planned return is dropped.
void SimulatedDrivers::replug(SimulatedController& controller) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& unit : m_units) {
        if (unit->controller.get() == &controller) {
            if (unit->present)
                leaveBus(*unit, false, interfacesOf(unit.get()));
            comeBack(*unit);
        }
    }
}

// Takes effect at the next listing or open; no arrival is broadcast.
void SimulatedDrivers::showDeviceDriverInterface(SimulatedController& controller, const GUID& interfaceClass) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& unit : m_units) {
        if (unit->controller.get() == &controller)
            unit->deviceDriverClass = interfaceClass;
    }
}

// The removal is queued and the unit marked absent, its pending requests are aborted, and any
// earlier planned return is dropped, so the latest leave decides when the unit returns. With
// comesBack, the delay is reenumerationDelayMs plus awayMs on the unit's own clock. For example,
// 200 + 50 on a test clock at 1000 makes the unit due at 1250. A zero delay brings it back at
// once.
void SimulatedDrivers::leaveBus(tUnit& unit, bool comesBack, const std::vector<tInterface>& interfaces,
                                uint32_t awayMs) {
    broadcast(true, interfaces);
    unit.present = false;
    abortPendingOf(&unit);
    m_returning.erase(std::remove_if(m_returning.begin(), m_returning.end(),
                                     [&](const tReturn& entry) { return entry.unit == &unit; }),
                      m_returning.end());
    if (!comesBack)
        return;
    const uint32_t delayMs = unit.controller->dfuBehaviour().reenumerationDelayMs + awayMs;
    if (delayMs == 0) {
        comeBack(unit);
        return;
    }
    Clock& clock = unit.controller->clock();
    m_returning.push_back({&unit, &clock, clock.nowMs() + delayMs});
    // Wakes the completer so it starts checking for returns.
    m_changed.notify_all();
}

void SimulatedDrivers::bringBackDue(bool systemClockOnly) {
    // The caller holds m_lock. The scan restarts at 0 after each return because comeBack() erases
    // entries, which would leave the index pointing past the right entry.
    for (std::size_t i = 0; i < m_returning.size();) {
        const tReturn entry = m_returning[i];
        // The clock pointer is compared before nowMs() is called, so with systemClockOnly a test's
        // clock is never read.
        if ((!systemClockOnly || entry.clock == &systemClock()) && entry.clock->nowMs() >= entry.dueMs) {
            comeBack(*entry.unit);  // takes the entry off the list
            i = 0;
        } else {
            ++i;
        }
    }
}

void SimulatedDrivers::comeBack(tUnit& unit) {
    // Back now: a return still planned would announce it twice and kill its new handles.
    m_returning.erase(std::remove_if(m_returning.begin(), m_returning.end(),
                                     [&](const tReturn& entry) { return entry.unit == &unit; }),
                      m_returning.end());
    // Anything still pending on the unit, such as a delayed answer queued after the request that
    // sent it away, is aborted before the new generation starts.
    abortPendingOf(&unit);
    unit.present = true;
    // Handles opened before this point now fail with device-not-connected, even when the path is
    // unchanged.
    ++unit.generation;
    broadcast(false, interfacesOf(&unit));
}

// Uses the controller's current identity and mode, which may differ from what the unit showed
// before it left.
std::vector<SimulatedDrivers::tInterface> SimulatedDrivers::interfacesOf(tUnit* unit) const {
    const SimulatedController& controller = *unit->controller;
    return interfacesShown(unit, controller.identity(), controller.mode());
}

// Only queues, under the caller's lock; the notifier thread does the sending.
void SimulatedDrivers::broadcast(bool removed, const std::vector<tInterface>& interfaces) {
    for (const tInterface& face : interfaces)
        m_notifications.push_back({removed, face.interfaceClass, face.path});
    if (!interfaces.empty())
        m_notificationQueued.notify_all();
}

std::size_t SimulatedDrivers::undeliveredNotifications() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_notifications.size();
}

// The front notification is sent without the lock, so a window procedure can call back into the
// drivers. It stays at the front while it is being sent, so undeliveredNotifications() still
// counts it. It is popped only if the queue is not empty, because the destructor may have cleared
// the queue in the meantime.
void SimulatedDrivers::notificationLoop() {
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping) {
        if (m_notifications.empty()) {
            m_notificationQueued.wait(guard);
            continue;
        }
        const tNotification next = m_notifications.front();
        guard.unlock();

        // DEV_BROADCAST_DEVICEINTERFACE_W with the path in place of its one-character name.
        std::vector<uint8_t> record(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                                    (next.path.size() + 1) * sizeof(wchar_t));
        auto* header = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(record.data());
        header->dbcc_size = DWORD(record.size());
        header->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        header->dbcc_classguid = next.interfaceClass;
        std::memcpy(header->dbcc_name, next.path.c_str(), (next.path.size() + 1) * sizeof(wchar_t));
        // The windows are listed afresh for each notification. A window that does not answer
        // within broadcastTimeoutMs is skipped.
        for (HWND window : notificationWindows()) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(window, WM_DEVICECHANGE, next.removed ? DBT_DEVICEREMOVECOMPLETE : DBT_DEVICEARRIVAL,
                                reinterpret_cast<LPARAM>(header), SMTO_NORMAL, broadcastTimeoutMs, &ignored);
        }

        guard.lock();
        if (!m_notifications.empty())
            m_notifications.pop_front();
    }
    m_notifierFinished.store(true);
}

// The caller holds m_lock. Interfaces come out in the order the units were plugged in.
std::vector<SimulatedDrivers::tInterface> SimulatedDrivers::presentInterfaces() const {
    std::vector<tInterface> interfaces;
    for (const auto& unit : m_units) {
        if (unit->present) {
            const auto mine = interfacesOf(unit.get());
            interfaces.insert(interfaces.end(), mine.begin(), mine.end());
        }
    }
    return interfaces;
}

// Works from the identity and mode passed in, not the unit's current ones, so deviceIoControl can
// name the paths a unit had before a mode change. Both modes show the DFU-driver and USB-device
// interfaces; normal mode adds the optional device-driver class and the HID interface. Only the
// DFU-driver path carries REV, so a new revision renames that path alone.
std::vector<SimulatedDrivers::tInterface>
SimulatedDrivers::interfacesShown(tUnit* unit, const SimulatedController::tIdentity& identity,
                                  SimulatedController::eMode mode) const {
    // The same rule as the controller's shownProductId(), so paths and descriptors agree.
    const uint16_t productId =
        mode == SimulatedController::eModeDfu ? uint16_t(identity.productId | 2) : identity.productId;
    const std::wstring ids = L"VID_" + hex4(identity.vendorId) + L"&PID_" + hex4(productId);
    const std::wstring serial = utf16Ascii(identity.serialNumber);
    std::vector<tInterface> interfaces;
    interfaces.push_back({L"\\\\?\\USB#" + ids + L"&REV_" + hex4(identity.bcdDevice) + L"#" + serial + L"#" +
                              guidText(dfuDriverInterfaceGuid),
                          dfuDriverInterfaceGuid, SimulatedController::eInterfaceDfuDriver, unit});
    interfaces.push_back({L"\\\\?\\USB#" + ids + L"#" + serial + L"#" + guidText(usbDeviceInterfaceGuid),
                          usbDeviceInterfaceGuid, SimulatedController::eInterfaceUsbDevice, unit});
    if (mode == SimulatedController::eModeNormal && unit->deviceDriverClass)
        interfaces.push_back({L"\\\\?\\USB#" + ids + L"#" + serial + L"#" + guidText(*unit->deviceDriverClass),
                              *unit->deviceDriverClass, SimulatedController::eInterfaceUsbDevice, unit});
    if (mode == SimulatedController::eModeNormal)
        interfaces.push_back({L"\\\\?\\HID#" + ids + L"&MI_02#7&" + serial + L"&0&0000#" + guidText(hidClassGuid),
                              hidClassGuid, SimulatedController::eInterfaceHid, unit});
    return interfaces;
}

std::vector<std::wstring> SimulatedDrivers::interfacePaths(const GUID& interfaceClass) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Units on a test's clock come back only through calls like this one.
    bringBackDue();
    std::vector<std::wstring> paths;
    for (const tInterface& face : presentInterfaces()) {
        if (IsEqualGUID(face.interfaceClass, interfaceClass))
            paths.push_back(face.path);
    }
    return paths;
}

std::size_t SimulatedDrivers::openHandleCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_handles.size();
}

std::size_t SimulatedDrivers::pendingCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_pending.size();
}

unsigned SimulatedDrivers::hidGuidQueries() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hidGuidCalls;
}

// Only the device-interface form is supported. The set is a snapshot of the present interfaces of
// the class, so later arrivals and removals do not change it. Sets and device handles share one
// counter, so a set never equals a device handle.
HDEVINFO SimulatedDrivers::getClassDevs(const GUID* classGuid, PCWSTR, HWND, DWORD flags) {
    if (!classGuid || !(flags & DIGCF_DEVICEINTERFACE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    bringBackDue();
    std::vector<tInterface> members;
    for (const tInterface& face : presentInterfaces()) {
        if (IsEqualGUID(face.interfaceClass, *classGuid))
            members.push_back(face);
    }
    const auto set = reinterpret_cast<HDEVINFO>(m_nextHandle);
    m_nextHandle += 4;
    m_deviceInfoSets[set] = std::move(members);
    return set;
}

BOOL SimulatedDrivers::enumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA, const GUID*, DWORD index,
                                            PSP_DEVICE_INTERFACE_DATA interfaceData) {
    DWORD error = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_deviceInfoSets.find(set);
        if (found == m_deviceInfoSets.end())
            error = ERROR_INVALID_HANDLE;
        else if (!interfaceData || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
            error = ERROR_INVALID_USER_BUFFER;
        else if (index >= found->second.size())
            error = ERROR_NO_MORE_ITEMS;
        else {
            interfaceData->InterfaceClassGuid = found->second[index].interfaceClass;
            interfaceData->Flags = SPINT_ACTIVE;
            // Reserved stores index + 1, so the detail call can find the entry and can reject 0 as
            // never filled. For example, index 2 stores 3.
            interfaceData->Reserved = index + 1;
        }
    }
    return error ? failWith(error) : TRUE;
}

// Follows the two-call pattern: with no buffer and a size of 0, it reports the required size and
// fails with insufficient buffer. A buffer must carry the detail cbSize and be at least that
// large. For example, a 60-character path needs the DevicePath offset plus 122 bytes.
BOOL SimulatedDrivers::getDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                                PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                                PDWORD requiredSize, PSP_DEVINFO_DATA) {
    const DWORD error = [&]() -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto found = m_deviceInfoSets.find(set);
        if (found == m_deviceInfoSets.end())
            return ERROR_INVALID_HANDLE;
        if (!interfaceData || interfaceData->Reserved == 0 || interfaceData->Reserved > found->second.size())
            return ERROR_INVALID_PARAMETER;
        const std::wstring& path = found->second[interfaceData->Reserved - 1].path;
        const DWORD required =
            DWORD(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) + (path.size() + 1) * sizeof(WCHAR));
        if (requiredSize)
            *requiredSize = required;
        if (!detail)
            return detailSize ? ERROR_INVALID_USER_BUFFER : ERROR_INSUFFICIENT_BUFFER;
        if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            return ERROR_INVALID_USER_BUFFER;
        if (detailSize < required)
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
        return 0;
    }();
    return error ? failWith(error) : TRUE;
}

BOOL SimulatedDrivers::destroyDeviceInfoList(HDEVINFO set) {
    bool found;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        found = m_deviceInfoSets.erase(set) != 0;
    }
    return found ? TRUE : failWith(ERROR_INVALID_HANDLE);
}

// Access, sharing and flags are ignored. The path is matched case-insensitively against the
// present interfaces, and each successful open gives a new handle, even for the same path.
HANDLE SimulatedDrivers::createFile(LPCWSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    HANDLE device = INVALID_HANDLE_VALUE;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bringBackDue();
        const std::wstring wanted = lowerCase(path ? path : L"");
        for (const tInterface& face : presentInterfaces()) {
            if (lowerCase(face.path) == wanted) {
                device = reinterpret_cast<HANDLE>(m_nextHandle);
                m_nextHandle += 4;
                // The handle takes the unit's current generation; a later return to the bus makes
                // it dead.
                m_handles[device] = {face.unit, face.face, face.unit->generation};
                break;
            }
        }
    }
    if (device == INVALID_HANDLE_VALUE)
        SetLastError(ERROR_FILE_NOT_FOUND);
    return device;
}

BOOL SimulatedDrivers::closeHandle(HANDLE device) {
    const DWORD error = [&]() -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        // The handle is removed before its requests are aborted, so a later getOverlappedResult on
        // it reports an invalid handle.
        if (m_handles.erase(device) == 0)
            return ERROR_INVALID_HANDLE;
        // Closing a handle aborts what is pending on it.
        auto first = std::stable_partition(m_pending.begin(), m_pending.end(),
                                           [&](const tPending& p) { return p.device != device; });
        for (auto request = first; request != m_pending.end(); ++request)
            complete(*request, true);
        m_pending.erase(first, m_pending.end());
        return 0;
    }();
    // Wakes any getOverlappedResult waiting on an aborted request.
    m_completed.notify_all();
    return error ? failWith(error) : TRUE;
}

SimulatedDrivers::tHandle* SimulatedDrivers::liveHandle(HANDLE device) {
    const auto found = m_handles.find(device);
    return found == m_handles.end() ? nullptr : &found->second;
}

BOOL SimulatedDrivers::deviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD inputSize, LPVOID output,
                                       DWORD outputSize, LPDWORD bytesReturned, LPOVERLAPPED overlapped) {
    const DWORD error = [&]() -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        tHandle* handle = liveHandle(device);
        if (!handle)
            return ERROR_INVALID_HANDLE;
        // An absent unit, or a handle from an older generation, fails without recording the
        // request.
        if (!handle->unit->present || handle->generation != handle->unit->generation)
            return ERROR_DEVICE_NOT_CONNECTED;

        SimulatedController& controller = *handle->unit->controller;
        const auto faults = controller.faults();
        SimulatedAnswer answer =
            controller.answer(handle->face, code, static_cast<const uint8_t*>(input), inputSize, outputSize);
        // A requestError fault is reported synchronously, even for an overlapped call, and the
        // unit stays on the bus.
        if (faults.requestError != 0)
            return answer.error;
        // The request is answered, then the unit drops off the bus.
        // Removed are the interfaces it showed before: a mode change renames them.
        if (answer.after != SimulatedAnswer::eStay) {
            // The removal goes out before the answer is delivered. With a zero return delay,
            // leaveBus also brings the unit back at once, under a new generation.
            const auto shown = controller.shownBeforeLeaving();
            leaveBus(*handle->unit, answer.after == SimulatedAnswer::eReenumerate,
                     interfacesShown(handle->unit, shown.identity, shown.mode), answer.awayMs);
        }

        // With a completion delay and an OVERLAPPED, the answer is queued and the caller sees
        // ERROR_IO_PENDING. The output pointer is kept, so the caller's buffer must stay valid
        // until completion. Without an OVERLAPPED the call completes at once, even when a delay is
        // set.
        if (overlapped && faults.completionDelayMs != 0) {
            overlapped->Internal = statusPending;
            overlapped->InternalHigh = 0;
            m_pending.push_back({device, overlapped, GetCurrentThreadId(), static_cast<uint8_t*>(output),
                                 std::move(answer), tClock::now() + std::chrono::milliseconds(faults.completionDelayMs),
                                 !faults.completesDespiteCancel});
            return ERROR_IO_PENDING;
        }
        // A failed answer copies nothing and leaves the OVERLAPPED and its event untouched.
        if (answer.error != 0)
            return answer.error;
        if (!answer.data.empty())
            std::memcpy(output, answer.data.data(), answer.data.size());
        if (bytesReturned)
            *bytesReturned = DWORD(answer.data.size());
        if (overlapped) {
            overlapped->Internal = 0;
            overlapped->InternalHigh = answer.data.size();
            if (overlapped->hEvent)
                SetEvent(overlapped->hEvent);
        }
        return 0;
    }();
    // The completer is woken after the lock is released, so it can take the lock at once.
    if (error == ERROR_IO_PENDING)
        m_changed.notify_all();
    return error ? failWith(error) : TRUE;
}

BOOL SimulatedDrivers::getOverlappedResult(HANDLE device, LPOVERLAPPED overlapped, LPDWORD bytesTransferred,
                                           BOOL wait) {
    // Reads the result from the OVERLAPPED fields that complete() writes. When waiting, it sleeps
    // on m_completed, which each path that finishes or aborts a request notifies.
    const DWORD error = [&]() -> DWORD {
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_handles.find(device) == m_handles.end() || !overlapped)
            return ERROR_INVALID_HANDLE;
        while (overlapped->Internal == statusPending && wait)
            m_completed.wait(guard);
        if (overlapped->Internal == statusPending)
            return ERROR_IO_INCOMPLETE;
        if (bytesTransferred)
            *bytesTransferred = DWORD(overlapped->InternalHigh);
        // An aborted request reports ERROR_OPERATION_ABORTED here, with zero bytes transferred.
        return errorOfStatus(overlapped->Internal);
    }();
    return error ? failWith(error) : TRUE;
}

BOOL SimulatedDrivers::cancelIo(HANDLE device) {
    const DWORD error = [&]() -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_handles.find(device) == m_handles.end())
            return ERROR_INVALID_HANDLE;
        // Only the calling thread's requests on the handle, as the system does; a request
        // that does not honour the cancel completes when due.
        const DWORD thread = GetCurrentThreadId();
        for (auto request = m_pending.begin(); request != m_pending.end();) {
            if (request->device == device && request->threadId == thread && request->honoursCancel) {
                complete(*request, true);
                request = m_pending.erase(request);
            } else {
                ++request;
            }
        }
        return 0;
    }();
    m_completed.notify_all();
    return error ? failWith(error) : TRUE;
}

// The caller holds m_lock. Aborted requests write no data and report zero bytes. The output buffer
// and OVERLAPPED kept from the original call must still be valid when this runs.
void SimulatedDrivers::complete(tPending& request, bool aborted) {
    if (!aborted && !request.answer.data.empty())
        std::memcpy(request.output, request.answer.data.data(), request.answer.data.size());
    request.overlapped->InternalHigh = aborted ? 0 : request.answer.data.size();
    request.overlapped->Internal = finishedStatus(aborted ? ERROR_OPERATION_ABORTED : request.answer.error);
    if (request.overlapped->hEvent)
        SetEvent(request.overlapped->hEvent);
}

// A request finds its unit through its handle, so requests whose handle is already closed are not
// matched here.
void SimulatedDrivers::abortPendingOf(const tUnit* unit) {
    for (auto request = m_pending.begin(); request != m_pending.end();) {
        const tHandle* handle = liveHandle(request->device);
        if (handle && handle->unit == unit) {
            complete(*request, true);
            request = m_pending.erase(request);
        } else {
            ++request;
        }
    }
    m_completed.notify_all();
}

// Sleeps until the earliest request is due, or at most returnCheckInterval while a unit is away; a
// notify on m_changed wakes it early to work the times out again. Due requests complete with their
// answer's data and error.
void SimulatedDrivers::completionLoop() {
    // A unit on a test's clock is brought back by the calls that look for it; this thread
    // only looks now and then, for units on the system clock.
    constexpr auto returnCheckInterval = std::chrono::milliseconds(10);
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stopping) {
        bringBackDue(true);
        if (m_pending.empty() && m_returning.empty()) {
            m_changed.wait(guard);
            continue;
        }
        auto due = tClock::time_point::max();
        for (const tPending& request : m_pending)
            due = std::min(due, request.due);
        if (!m_returning.empty())
            due = std::min(due, tClock::now() + returnCheckInterval);
        // The time is checked again here because wait_until can return early, and the loop then
        // recomputes.
        if (tClock::now() < due) {
            m_changed.wait_until(guard, due);
            continue;
        }
        const auto now = tClock::now();
        for (auto request = m_pending.begin(); request != m_pending.end();) {
            if (request->due <= now) {
                complete(*request, false);
                request = m_pending.erase(request);
            } else {
                ++request;
            }
        }
        m_completed.notify_all();
    }
}

void SimulatedDrivers::hidGetHidGuid(LPGUID guid) {
    std::lock_guard<std::mutex> guard(m_lock);
    // The count is what hidGuidQueries() reports.
    ++m_hidGuidCalls;
    *guid = hidClassGuid;
}

BOOLEAN SimulatedDrivers::hidGetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
    const DWORD error = [&]() -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        const tHandle* handle = liveHandle(device);
        if (!handle || !attributes)
            return ERROR_INVALID_HANDLE;
        if (!handle->unit->present || handle->generation != handle->unit->generation)
            return ERROR_DEVICE_NOT_CONNECTED;
        // The HID queries work only on a HID handle.
        if (handle->face != SimulatedController::eInterfaceHid)
            return ERROR_INVALID_FUNCTION;
        handle->unit->controller->hidAttributes(attributes->VendorID, attributes->ProductID, attributes->VersionNumber);
        return 0;
    }();
    return error ? failWith(error) : TRUE;
}

// size is in bytes and must also hold the terminator. For example, a 5-character string needs 12
// bytes; with 10 the call fails with ERROR_INVALID_USER_BUFFER.
BOOLEAN SimulatedDrivers::hidString(HANDLE device, SimulatedController::eHidString which, PVOID buffer, ULONG size) {
    const DWORD error = [&]() -> DWORD {
        std::lock_guard<std::mutex> guard(m_lock);
        const tHandle* handle = liveHandle(device);
        if (!handle || !buffer)
            return ERROR_INVALID_HANDLE;
        if (!handle->unit->present || handle->generation != handle->unit->generation)
            return ERROR_DEVICE_NOT_CONNECTED;
        std::wstring text;
        // A non-HID handle and a string made to fail through failingHidStrings both give
        // ERROR_GEN_FAILURE.
        if (handle->face != SimulatedController::eInterfaceHid || !handle->unit->controller->hidString(which, text))
            return ERROR_GEN_FAILURE;
        if ((text.size() + 1) * sizeof(wchar_t) > size)
            return ERROR_INVALID_USER_BUFFER;
        std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        return 0;
    }();
    return error ? failWith(error) : TRUE;
}

BOOLEAN SimulatedDrivers::hidGetManufacturerString(HANDLE device, PVOID buffer, ULONG size) {
    return hidString(device, SimulatedController::eHidManufacturer, buffer, size);
}

BOOLEAN SimulatedDrivers::hidGetProductString(HANDLE device, PVOID buffer, ULONG size) {
    return hidString(device, SimulatedController::eHidProduct, buffer, size);
}

BOOLEAN SimulatedDrivers::hidGetSerialNumberString(HANDLE device, PVOID buffer, ULONG size) {
    return hidString(device, SimulatedController::eHidSerialNumber, buffer, size);
}

}  // namespace VM::VHL2::SIM
