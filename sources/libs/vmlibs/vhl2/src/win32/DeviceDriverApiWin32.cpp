/*
 * Routes every SetupAPI, file, I/O-control and HID call of the library through one replaceable
 * object. DeviceDriverApiWin32 passes each call to the matching system function with its arguments
 * untouched. One process-wide instance of it serves whenever nothing else is installed.
 * setDeviceDriverApi swaps in another implementation atomically and hands back the previous one,
 * so a caller can install a substitute and later restore what was there. deviceDriverApi reads the
 * current choice on every call.
 */
#include "vm/vhl2/DeviceDriverApi.h"

#include <atomic>

namespace VM::VHL2 {
namespace DETAIL {

// The system's own functions, unchanged.
class DeviceDriverApiWin32 final : public DeviceDriverApi {
public:
    HDEVINFO getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags) override {
        return SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
    }
    BOOL enumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* classGuid, DWORD index,
                              PSP_DEVICE_INTERFACE_DATA interfaceData) override {
        return SetupDiEnumDeviceInterfaces(set, deviceInfo, classGuid, index, interfaceData);
    }
    BOOL getDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize, PDWORD requiredSize,
                                  PSP_DEVINFO_DATA deviceInfo) override {
        return SetupDiGetDeviceInterfaceDetailW(set, interfaceData, detail, detailSize, requiredSize, deviceInfo);
    }
    BOOL destroyDeviceInfoList(HDEVINFO set) override { return SetupDiDestroyDeviceInfoList(set); }

    HANDLE createFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                      DWORD flags, HANDLE templateFile) override {
        return CreateFileW(path, access, share, security, disposition, flags, templateFile);
    }
    BOOL closeHandle(HANDLE device) override { return CloseHandle(device); }
    BOOL deviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                         LPDWORD bytesReturned, LPOVERLAPPED overlapped) override {
        return DeviceIoControl(device, code, input, inputSize, output, outputSize, bytesReturned, overlapped);
    }
    BOOL getOverlappedResult(HANDLE device, LPOVERLAPPED overlapped, LPDWORD bytesTransferred, BOOL wait) override {
        return GetOverlappedResult(device, overlapped, bytesTransferred, wait);
    }
    BOOL cancelIo(HANDLE device) override { return CancelIo(device); }

    void hidGetHidGuid(LPGUID guid) override { HidD_GetHidGuid(guid); }
    BOOLEAN hidGetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override {
        return HidD_GetAttributes(device, attributes);
    }
    BOOLEAN hidGetManufacturerString(HANDLE device, PVOID buffer, ULONG size) override {
        return HidD_GetManufacturerString(device, buffer, size);
    }
    BOOLEAN hidGetProductString(HANDLE device, PVOID buffer, ULONG size) override {
        return HidD_GetProductString(device, buffer, size);
    }
    BOOLEAN hidGetSerialNumberString(HANDLE device, PVOID buffer, ULONG size) override {
        return HidD_GetSerialNumberString(device, buffer, size);
    }
};

}  // namespace DETAIL

namespace {

// The default back end lives for the whole process, so the reference deviceDriverApi returns for
// it never dangles.
DETAIL::DeviceDriverApiWin32 systemApi;
// Null here means the system back end. The object stored here is not owned and must outlive every
// call made through it, including calls through references fetched before it was replaced.
std::atomic<DeviceDriverApi*> installedApi{nullptr};

}  // namespace

DeviceDriverApi& deviceDriverApi() {
    DeviceDriverApi* api = installedApi.load();
    return api ? *api : systemApi;
}

// Passing nullptr goes back to the system functions. The returned previous pointer (null if none
// was installed) lets a caller put it back afterwards.
DeviceDriverApi* setDeviceDriverApi(DeviceDriverApi* api) { return installedApi.exchange(api); }

}  // namespace VM::VHL2
