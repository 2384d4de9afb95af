/*
 * Turns a filter's interface class into the GUID to enumerate. The known keys map to fixed GUIDs,
 * and the HID key maps to the GUID the system reports. Any other text is converted to wide
 * characters and parsed by CLSIDFromString.
 */
#include "vm/vhl2/USBDeviceFilter.h"

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceGuids.h"

#include <boost/locale/encoding_utf.hpp>

#include <objbase.h>

#include <mutex>

namespace VM::VHL2 {

namespace {

// Asked of the system once per process, however many filters use it.
const GUID& hidClassGuid() {
    static GUID guid;
    static std::once_flag fetched;
    std::call_once(fetched, [] { deviceDriverApi().hidGetHidGuid(&guid); });
    return guid;
}

}  // namespace

bool USBDeviceFilter::interfaceGuid(GUID& out) const {
    if (interfaceClass == usbGuidKey) {
        out = usbDeviceInterfaceGuid;
    } else if (interfaceClass == hidGuidKey) {
        out = hidClassGuid();
    } else if (interfaceClass == dfuGuidKey) {
        out = dfuDriverInterfaceGuid;
    } else if (interfaceClass == iapGuidKey) {
        out = iapDriverInterfaceGuid;
    } else if (interfaceClass == bdGuidKey) {
        out = bdDriverInterfaceGuid;
    } else {
        // Invalid UTF-8 is skipped, not treated as an error. Only a parse result of S_OK counts as
        // success.
        std::wstring text = boost::locale::conv::utf_to_utf<wchar_t>(interfaceClass, boost::locale::conv::skip);
        return CLSIDFromString(text.c_str(), &out) == S_OK;
    }
    return true;
}

}  // namespace VM::VHL2
