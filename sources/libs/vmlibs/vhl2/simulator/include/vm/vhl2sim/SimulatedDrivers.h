#pragma once
// The maker's USB and DFU drivers, simulated behind the driver seam: the controllers
// plugged in, their device interfaces, handles, and overlapped requests that a thread of
// the simulator completes with real Win32 events. Arrivals and removals of interfaces
// are sent as WM_DEVICECHANGE to the process's device-notification windows, from a
// thread of the simulator, as the system would broadcast them.

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2sim/SimulatedController.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace VM::VHL2::SIM {

class SimulatedDrivers final : public DeviceDriverApi {
public:
    SimulatedDrivers();
    ~SimulatedDrivers() override;  // aborts what is still pending
    SimulatedDrivers(const SimulatedDrivers&) = delete;
    SimulatedDrivers& operator=(const SimulatedDrivers&) = delete;

    SimulatedController&
    plugIn(const SimulatedController::tIdentity& identity = SimulatedController::defaultIdentity());
    // The unit vanishes: its interfaces go, its handles fail every request, and what is
    // pending on them is aborted.
    void unplug(SimulatedController& controller);
    // The unit comes back (after an unplug, or to show a new mode): its interfaces are
    // listed again and need new handles; the old ones stay dead.
    void replug(SimulatedController& controller);
    // From now on the unit also shows, in normal mode, an interface of one of the maker's
    // device drivers, which answers the USB device driver's requests (no arrival is sent).
    void showDeviceDriverInterface(SimulatedController& controller, const GUID& interfaceClass);

    // The present interface paths of a class, as SetupAPI would list them.
    std::vector<std::wstring> interfacePaths(const GUID& interfaceClass);
    std::size_t openHandleCount() const;
    std::size_t pendingCount() const;
    unsigned hidGuidQueries() const;
    // Broadcasts not yet handed to the notification windows.
    std::size_t undeliveredNotifications() const;

    HDEVINFO getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags) override;
    BOOL enumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* classGuid, DWORD index,
                              PSP_DEVICE_INTERFACE_DATA interfaceData) override;
    BOOL getDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize, PDWORD requiredSize,
                                  PSP_DEVINFO_DATA deviceInfo) override;
    BOOL destroyDeviceInfoList(HDEVINFO set) override;

    HANDLE createFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                      DWORD flags, HANDLE templateFile) override;
    BOOL closeHandle(HANDLE device) override;
    BOOL deviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                         LPDWORD bytesReturned, LPOVERLAPPED overlapped) override;
    BOOL getOverlappedResult(HANDLE device, LPOVERLAPPED overlapped, LPDWORD bytesTransferred, BOOL wait) override;
    BOOL cancelIo(HANDLE device) override;

    void hidGetHidGuid(LPGUID guid) override;
    BOOLEAN hidGetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override;
    BOOLEAN hidGetManufacturerString(HANDLE device, PVOID buffer, ULONG size) override;
    BOOLEAN hidGetProductString(HANDLE device, PVOID buffer, ULONG size) override;
    BOOLEAN hidGetSerialNumberString(HANDLE device, PVOID buffer, ULONG size) override;

private:
    using tClock = std::chrono::steady_clock;

    struct tUnit {
        std::unique_ptr<SimulatedController> controller;
        bool present = true;
        unsigned generation = 0;  // handles of older generations are dead
        std::optional<GUID> deviceDriverClass;
    };
    struct tInterface {
        std::wstring path;
        GUID interfaceClass;
        SimulatedController::eInterface face;
        tUnit* unit;
    };
    struct tHandle {
        tUnit* unit;
        SimulatedController::eInterface face;
        unsigned generation;
    };
    // A unit away from the bus, due back when its own clock shows dueMs.
    struct tReturn {
        tUnit* unit;
        Clock* clock;
        uint64_t dueMs;
    };
    struct tNotification {
        bool removed;
        GUID interfaceClass;
        std::wstring path;
    };
    struct tPending {
        HANDLE device;
        LPOVERLAPPED overlapped;
        DWORD threadId;
        uint8_t* output;
        SimulatedAnswer answer;
        tClock::time_point due;
        bool honoursCancel;
    };

    std::vector<tInterface> presentInterfaces() const;
    std::vector<tInterface> interfacesOf(tUnit* unit) const;
    std::vector<tInterface> interfacesShown(tUnit* unit, const SimulatedController::tIdentity& identity,
                                            SimulatedController::eMode mode) const;
    void broadcast(bool removed, const std::vector<tInterface>& interfaces);
    // The unit leaves the bus, announcing the removal of `interfaces`; it comes back after
    // its delay when `comesBack`.
    // `awayMs` adds to the unit's usual time away.
    void leaveBus(tUnit& unit, bool comesBack, const std::vector<tInterface>& interfaces, uint32_t awayMs = 0);
    void comeBack(tUnit& unit);
    // Brings back the units whose return is due; `systemClockOnly` for the simulator's own
    // thread, which must not read a test's clock that may already be gone.
    void bringBackDue(bool systemClockOnly = false);
    tHandle* liveHandle(HANDLE device);
    // Writes the result into the caller's OVERLAPPED (and output, unless aborted) and
    // signals its event.
    void complete(tPending& pending, bool aborted);
    void abortPendingOf(const tUnit* unit);
    BOOLEAN hidString(HANDLE device, SimulatedController::eHidString which, PVOID buffer, ULONG size);
    void completionLoop();
    void notificationLoop();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;    // new pending request or shutdown
    std::condition_variable m_completed;  // a pending request finished
    std::vector<std::unique_ptr<tUnit>> m_units;
    std::map<HANDLE, tHandle> m_handles;
    std::map<HDEVINFO, std::vector<tInterface>> m_deviceInfoSets;
    std::vector<tPending> m_pending;
    std::vector<tReturn> m_returning;  // units coming back
    std::deque<tNotification> m_notifications;
    std::condition_variable m_notificationQueued;
    std::atomic<bool> m_notifierFinished{false};
    uintptr_t m_nextHandle = 0x5100;
    unsigned m_hidGuidCalls = 0;
    bool m_stopping = false;
    std::thread m_completer;
    std::thread m_notifier;
};

}  // namespace VM::VHL2::SIM
