#pragma once
// The Win32 calls the device library makes toward devices, behind one interface: the
// system's own functions in the program, a simulated controller in tests and demos.
// Events, waits and error codes stay plain Win32 (a back end reports failures through
// SetLastError, as the system does).

#include <windows.h>
#include <setupapi.h>
extern "C" {  // MinGW's HID header declares its functions without C linkage
#include <hidsdi.h>
}

namespace VM::VHL2 {

class DeviceDriverApi {
public:
    virtual ~DeviceDriverApi() = default;

    // SetupAPI device-interface enumeration.
    virtual HDEVINFO getClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags) = 0;
    virtual BOOL enumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* classGuid, DWORD index,
                                      PSP_DEVICE_INTERFACE_DATA interfaceData) = 0;
    virtual BOOL getDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                          PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) = 0;
    virtual BOOL destroyDeviceInfoList(HDEVINFO set) = 0;

    // Device handles and overlapped I/O control.
    virtual HANDLE createFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile) = 0;
    virtual BOOL closeHandle(HANDLE device) = 0;
    virtual BOOL deviceIoControl(HANDLE device, DWORD code, LPVOID input, DWORD inputSize, LPVOID output,
                                 DWORD outputSize, LPDWORD bytesReturned, LPOVERLAPPED overlapped) = 0;
    virtual BOOL getOverlappedResult(HANDLE device, LPOVERLAPPED overlapped, LPDWORD bytesTransferred, BOOL wait) = 0;
    virtual BOOL cancelIo(HANDLE device) = 0;

    // HID class queries.
    virtual void hidGetHidGuid(LPGUID guid) = 0;
    virtual BOOLEAN hidGetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) = 0;
    virtual BOOLEAN hidGetManufacturerString(HANDLE device, PVOID buffer, ULONG size) = 0;
    virtual BOOLEAN hidGetProductString(HANDLE device, PVOID buffer, ULONG size) = 0;
    virtual BOOLEAN hidGetSerialNumberString(HANDLE device, PVOID buffer, ULONG size) = 0;
};

// The back end in use: the system's unless another was installed.
DeviceDriverApi& deviceDriverApi();

// Installs a back end (null: the system's again) and returns the previous one, null
// when that was the system's. Meant for start-up and tests, before devices are opened.
DeviceDriverApi* setDeviceDriverApi(DeviceDriverApi* api);

}  // namespace VM::VHL2
