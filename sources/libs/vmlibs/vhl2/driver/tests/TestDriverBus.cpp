/*
 * Installs a simulated bus driver under a fixed root instance id and drives it through one shared
 * control handle. install first tears down any bus left by an earlier run, registers a device node
 * with the bus hardware id, installs the INF's driver on it, and then connect polls SetupAPI until
 * the bus's control interface appears and opens it. The plug, unplug, fault, report and image
 * calls are synchronous DeviceIoControl requests on that handle, so they need install or connect
 * to have succeeded first. unitShown and presentInterfaces ask SetupAPI afresh on every call and
 * keep nothing.
 */
#include "TestDriverBus.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceGuids.h"

#include <setupapi.h>
#include <newdev.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <thread>

namespace VM::VHL2::TEST {

namespace {

using namespace SIM::DRIVER;

// The fixed instance id is what lets removeBus find and remove a bus that an earlier run left
// behind.
constexpr wchar_t busInstanceId[] = L"ROOT\\Q7SIMBUS\\0";
constexpr wchar_t serviceName[] = L"q7simdrv";
const GUID noClass = {};  // the INF gives the class

// The control handle shared by every call; INVALID_HANDLE_VALUE means not connected, and install
// and connect return at once while it is open.
HANDLE controlDevice = INVALID_HANDLE_VALUE;

std::string lastError(const char* what) {
    return std::string(what) + " failed, error " + std::to_string(GetLastError());
}

// Keeps the folder up to and including the last slash or backslash, so "C:\t\a.exe" gives "C:\t\"
// plus the name; with no separator, npos plus one is 0 and only the name is left.
std::wstring besideProgram(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

void stopService() {
    const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return;
    if (const SC_HANDLE service = OpenServiceW(manager, serviceName, SERVICE_STOP | SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS status;
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        // Waits at most 100 polls of 20 ms, about 2 s, for the stopped state; a failing status
        // query ends the wait early.
        for (int i = 0; i < 100 && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED;
             ++i)
            Sleep(20);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// Removes the bus device and stops its driver, whatever run installed them.
void removeBus() {
    // The handle is closed and reset so that a later install or connect opens a fresh one instead
    // of returning early.
    if (controlDevice != INVALID_HANDLE_VALUE) {
        CloseHandle(controlDevice);
        controlDevice = INVALID_HANDLE_VALUE;
    }
    const HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // When no such node exists, nothing is removed, but the service is still stopped.
    if (SetupDiOpenDeviceInfoW(set, busInstanceId, nullptr, 0, &device))
        SetupDiCallClassInstaller(DIF_REMOVE, set, &device);
    SetupDiDestroyDeviceInfoList(set);
    stopService();
}

}  // namespace

std::vector<std::wstring> TestDriverBus::presentInterfaces(const GUID& guid) {
    std::vector<std::wstring> paths;
    const HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // One 4096-byte buffer is reused for each interface; a path too long for it makes the detail
    // call fail, and that interface is skipped.
    std::vector<uint8_t> buffer(4096);
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &guid, i, &data); ++i) {
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        // cbSize must be the size of the fixed structure, not of the whole buffer.
        detail->cbSize = sizeof *detail;
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, DWORD(buffer.size()), nullptr, nullptr))
            paths.push_back(detail->DevicePath);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

std::string TestDriverBus::install(const std::wstring& infPath) {
    if (controlDevice != INVALID_HANDLE_VALUE)
        return {};
    // Clears any bus and service from an earlier run before a new node with the same instance id
    // is created.
    removeBus();

    const HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiCreateDeviceInfoW(set, busInstanceId, &noClass, nullptr, nullptr, 0, &device))
        return lastError("SetupDiCreateDeviceInfoW");
    // SPDRP_HARDWAREID takes a multi-string, so the literal adds a second terminator, and sizeof
    // counts both.
    static const wchar_t hardwareId[] = Q7SIM_BUS_HARDWARE_ID L"\0";
    if (!SetupDiSetDeviceRegistryPropertyW(set, &device, SPDRP_HARDWAREID, reinterpret_cast<const BYTE*>(hardwareId),
                                           sizeof hardwareId))
        return lastError("SetupDiSetDeviceRegistryPropertyW");
    if (!SetupDiCallClassInstaller(DIF_REGISTERDEVICE, set, &device))
        return lastError("DIF_REGISTERDEVICE");
    SetupDiDestroyDeviceInfoList(set);

    const std::wstring inf = infPath.empty() ? besideProgram(L"q7simdrv.inf") : infPath;
    BOOL reboot = FALSE;
    // INSTALLFLAG_FORCE installs this INF's driver on the device with this hardware id; the reboot
    // flag is not looked at.
    if (!UpdateDriverForPlugAndPlayDevicesW(nullptr, Q7SIM_BUS_HARDWARE_ID, inf.c_str(), INSTALLFLAG_FORCE, &reboot))
        return lastError("UpdateDriverForPlugAndPlayDevicesW");

    return connect();
}

std::string TestDriverBus::connect() {
    if (controlDevice != INVALID_HANDLE_VALUE)
        return {};
    // The driver host starts the bus on its own thread.
    std::vector<std::wstring> paths;
    // Polls up to 250 times, 20 ms apart, about 5 s, and then uses the first path found.
    for (int i = 0; i < 250 && (paths = presentInterfaces(controlInterfaceGuid)).empty(); ++i)
        Sleep(20);
    if (paths.empty())
        return "the bus's control interface did not appear";
    // A share mode of 0 opens the control device for this handle alone.
    controlDevice =
        CreateFileW(paths.front().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (controlDevice == INVALID_HANDLE_VALUE)
        return lastError("opening the control device");
    return {};
}

void TestDriverBus::remove() { removeBus(); }

bool TestDriverBus::control(ControlIoctl code, const void* input, DWORD inputSize, void* output, DWORD outputSize,
                            DWORD* returned) {
    DWORD ignored = 0;
    // Without an overlapped structure DeviceIoControl needs a returned-size pointer, so a local
    // one stands in when the caller passes null.
    return DeviceIoControl(controlDevice, DWORD(code), const_cast<void*>(input), inputSize, output, outputSize,
                           returned ? returned : &ignored, nullptr);
}

bool TestDriverBus::unitShown(uint16_t productId) {
    wchar_t marker[16];
    // Looks for "pid_" and four lowercase hex digits in the lowered path, e.g. 0x0A30 gives
    // "pid_0a30".
    swprintf(marker, 16, L"pid_%04x", productId);
    for (std::wstring path : presentInterfaces(dfuDriverInterfaceGuid)) {
        std::transform(path.begin(), path.end(), path.begin(), ::towlower);
        if (path.find(marker) != std::wstring::npos)
            return true;
    }
    return false;
}

bool TestDriverBus::plug(const tPlug& plug) { return control(ControlIoctl::Plug, &plug, sizeof plug, nullptr, 0); }

bool TestDriverBus::unplug() { return control(ControlIoctl::Unplug, nullptr, 0, nullptr, 0); }

bool TestDriverBus::setFaults(const tFaults& faults) {
    return control(ControlIoctl::SetFaults, &faults, sizeof faults, nullptr, 0);
}

bool TestDriverBus::report(tReport& report) {
    return control(ControlIoctl::Report, nullptr, 0, &report, sizeof report);
}

std::vector<uint8_t> TestDriverBus::image() {
    // Reads into a 4 MiB buffer and shrinks it to the returned count; a failed request gives an
    // empty image.
    std::vector<uint8_t> received(4u << 20);
    DWORD returned = 0;
    if (!control(ControlIoctl::Image, nullptr, 0, received.data(), DWORD(received.size()), &returned))
        return {};
    received.resize(returned);
    return received;
}

// Fields not set below stay zero from the value-initialization.
tPlug TestDriverBus::q7(const char* serial) {
    tPlug plug{};
    plug.vendorId = makerVendorId;
    plug.productId = q7ProductId;
    plug.bcdDevice = 0x0012;
    auto copy = [](uint16_t* to, const char* text) {
        // Each char is widened to one uint16 unit, and copying stops one short of maxIdentityText,
        // so the last element stays zero and longer text is cut.
        for (uint32_t i = 0; i + 1 < maxIdentityText && text[i]; ++i)
            to[i] = uint8_t(text[i]);
    };
    copy(plug.manufacturer, "Velmora");
    copy(plug.product, "Orvex Marvolt Q7");
    copy(plug.serialNumber, serial);
    plug.reenumerationDelayMs = 100;
    plug.carriedRevision = 0x0020;
    plug.timing.pollTimeoutMs = 1;
    return plug;
}

}  // namespace VM::VHL2::TEST
