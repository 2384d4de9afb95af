#pragma once
// The Windows back end of USBDeviceFactory: SetupAPI enumeration and the device-interface
// notifications of the runtime services.

#include "vm/gp/DeviceNotification.h"
#include "vm/vhl2/USBDeviceFactory.h"

#include <windows.h>

#include <map>
#include <string>

namespace VM::VHL2 {

class USBDeviceFactory::OSImpl : public GP::DeviceNotificationListener {
public:
    explicit OSImpl(USBDeviceFactory& owner);
    ~OSImpl() override;

    bool scan(const USBDeviceFilter& filter, bool notify);
    void stop();
    void handleArrival(const wchar_t* path);
    void handleRemoval(const wchar_t* path);
    void onDeviceInterfaceChange(bool removed, const _DEV_BROADCAST_HDR* header) override;

private:
    void unregister();

    USBDeviceFactory& m_owner;
    USBDeviceFilter m_filter{0, "", "", 0, 0};
    GUID m_classGuid{};
    bool m_matchIdentity = false;
    bool m_registered = false;
    // Every path seen since the last stop, true once reported.
    std::map<std::wstring, bool> m_knownPaths;
};

// The lower-cased form under which paths are known and reported.
std::wstring devicePathKey(const wchar_t* path);

// Whether a scan with a literal (non-key) interface class matches identities.
bool literalClassMatchesIdentity(const std::string& interfaceClass);

}  // namespace VM::VHL2
