/*
 * Finds the present device interfaces of one class and reports each accepted path to the owner's
 * callbacks. Once registered for notifications, it also follows their arrivals and removals. scan
 * resolves the filter's class GUID, decides whether candidates must match vendor and product ids,
 * enumerates with SetupAPI and feeds every path to handleArrival. Broadcasts for the same class
 * reach handleArrival or handleRemoval through onDeviceInterfaceChange. m_knownPaths, keyed by
 * lower-cased path, records which paths were reported, so a removal is passed on only for a path
 * the owner was told about.
 */
#include "win32/USBDeviceFactoryOSImplWin32.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceIdentity.h"
#include "win32/USBDeviceOSImplWin32.h"

#include <dbt.h>

#include <locale>
#include <memory>
#include <vector>

namespace VM::VHL2 {

namespace {

// Two of the maker's driver classes whose devices are told apart by their ids.
const char* const identityMatchedClasses[] = {
    "{6AE42F0E-3937-48C2-96A6-19C006CE2209}",
    "{EF1B9044-40F1-4317-8870-4D017E42180B}",
};

// A device of the maker that shows its product id or that id + 1.
constexpr uint16_t productIdWithSibling = 0x05A0;

bool isInterfaceClassKey(const std::string& text) {
    return text == usbGuidKey || text == hidGuidKey || text == dfuGuidKey || text == iapGuidKey || text == bdGuidKey;
}

// Zero accepts any id, and 0x05A0 also accepts 0x05A1. So wanted 0x05A0 passes with found 0x05A1
// and fails with found 0x05A2.
bool productIdFits(uint16_t wanted, uint16_t found) {
    return wanted == 0 || found == wanted || (wanted == productIdWithSibling && found == wanted + 1);
}

// Without identity matching, a path is accepted only if it can be opened; the handle is closed
// again at once.
bool canOpen(const wchar_t* path) {
    const HANDLE device = openDevicePath(path);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    deviceDriverApi().closeHandle(device);
    return true;
}

}  // namespace

std::wstring devicePathKey(const wchar_t* path) {
    std::wstring key(path);
    // The path is lower-cased with the global locale, so the same path in any letter case maps to
    // one key.
    const auto& ctype = std::use_facet<std::ctype<wchar_t>>(std::locale());
    ctype.tolower(&key[0], &key[0] + key.size());
    return key;
}

bool literalClassMatchesIdentity(const std::string& interfaceClass) {
    for (const char* text : identityMatchedClasses) {
        if (interfaceClass == text)
            return true;
    }
    return false;
}

USBDeviceFactory::OSImpl::OSImpl(USBDeviceFactory& owner) : m_owner(owner) {}

USBDeviceFactory::OSImpl::~OSImpl() {
    m_knownPaths.clear();
    unregister();
}

bool USBDeviceFactory::OSImpl::scan(const USBDeviceFilter& wanted, bool notify) {
    wanted.interfaceGuid(m_classGuid);  // an ill-formed literal class simply finds nothing
    // Key classes match ids only when the filter names a vendor or product id. Literal classes
    // match ids only for the two listed driver classes.
    m_matchIdentity = isInterfaceClassKey(wanted.interfaceClass) ? (wanted.vendorId != 0 || wanted.productId != 0)
                                                                 : literalClassMatchesIdentity(wanted.interfaceClass);

    DeviceDriverApi& api = deviceDriverApi();
    const HDEVINFO set = api.getClassDevs(&m_classGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return false;

    // Asked for later arrivals and removals but refused them (no notification window): a
    // failed scan, not one that silently reports nothing more.
    if (notify && !m_registered && !GP::DeviceNotification::addListener(this)) {
        api.destroyDeviceInfoList(set);
        return false;
    }
    // Once registered, the listener stays until stop or destruction, even if a later scan passes
    // notify as false.
    m_registered = m_registered || notify;
    m_filter = wanted;

    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = sizeof interfaceData;
        if (!api.enumDeviceInterfaces(set, nullptr, &m_classGuid, index, &interfaceData))
            break;
        DWORD required = 0;
        // The first call asks only for the size. Any result other than ERROR_INSUFFICIENT_BUFFER
        // with a nonzero size skips this interface.
        if (api.getDeviceInterfaceDetail(set, &interfaceData, nullptr, 0, &required, nullptr) ||
            GetLastError() != ERROR_INSUFFICIENT_BUFFER || required == 0)
            continue;
        // Zeroed, so the path ends in a NUL however the back end fills it.
        std::vector<uint8_t> buffer(required + sizeof(WCHAR), 0);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        // The size passed is required, not the buffer's size, so the extra zeroed WCHAR stays as
        // the terminator.
        if (api.getDeviceInterfaceDetail(set, &interfaceData, detail, required, nullptr, nullptr))
            handleArrival(detail->DevicePath);
    }
    api.destroyDeviceInfoList(set);
    return true;
}

void USBDeviceFactory::OSImpl::stop() {
    m_knownPaths.clear();
    unregister();
}

void USBDeviceFactory::OSImpl::unregister() {
    if (m_registered) {
        GP::DeviceNotification::removeListener(this);
        m_registered = false;
    }
}

void USBDeviceFactory::OSImpl::handleArrival(const wchar_t* path) {
    if (!path)
        return;
    const std::wstring key = devicePathKey(path);
    // A path reported once stays reported until its removal: a late arrival broadcast
    // for a unit that has left since must not hide that removal.
    m_knownPaths.emplace(key, false);

    bool accepted;
    if (m_matchIdentity) {
        USBDeviceInfo info;
        // The lower-cased key is the path opened here and no strings are read. A USB-kind device
        // whose descriptors fail can therefore still match on the ids in its path.
        accepted = readIdentityByKind(key, m_filter, info, false) &&
                   (m_filter.vendorId == 0 || m_filter.vendorId == info.vendorId) &&
                   productIdFits(m_filter.productId, info.productId);
    } else {
        accepted = canOpen(path);
    }
    if (!accepted)
        return;

    // A path is marked true only on acceptance, so the removal of a rejected path is never
    // reported.
    m_knownPaths[key] = true;
    if (m_owner.m_arrival) {
        // Copies: the callback may stop or rescan this finder.
        const USBDeviceOSHandle handle{key};
        const USBDeviceFilter reported = m_filter;
        m_owner.m_arrival(handle, reported);
    }
}

void USBDeviceFactory::OSImpl::handleRemoval(const wchar_t* path) {
    if (!path)
        return;
    const std::wstring key = devicePathKey(path);
    const auto found = m_knownPaths.find(key);
    if (found == m_knownPaths.end())
        return;
    const bool reported = found->second;
    // The path is erased whether or not it was reported, so its next arrival is judged afresh.
    m_knownPaths.erase(found);
    if (reported && m_owner.m_removal) {
        const USBDeviceOSHandle handle{key};
        const USBDeviceFilter removedFilter = m_filter;
        m_owner.m_removal(handle, removedFilter);
    }
}

void USBDeviceFactory::OSImpl::onDeviceInterfaceChange(bool removed, const _DEV_BROADCAST_HDR* header) {
    const auto* broadcast = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
    // Other broadcast types and other classes are ignored; the class is compared with the GUID of
    // the latest scan.
    if (!broadcast || broadcast->dbcc_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        !IsEqualGUID(broadcast->dbcc_classguid, m_classGuid))
        return;
    if (removed)
        handleRemoval(broadcast->dbcc_name);
    else
        handleArrival(broadcast->dbcc_name);
}

USBDeviceFactory::USBDeviceFactory() : m_impl(new OSImpl(*this)) {}

USBDeviceFactory::~USBDeviceFactory() { delete m_impl; }

void USBDeviceFactory::setCallbacks(tCallback newArrival, tCallback newRemoval) {
    m_arrival = std::move(newArrival);
    m_removal = std::move(newRemoval);
}

bool USBDeviceFactory::scan(const USBDeviceFilter& filter, bool notify) {
    // m_active mirrors the outcome of the last scan, so a failed scan leaves the factory inactive.
    m_active = m_impl->scan(filter, notify);
    return m_active;
}

void USBDeviceFactory::stop() {
    m_active = false;
    m_impl->stop();
}

}  // namespace VM::VHL2
