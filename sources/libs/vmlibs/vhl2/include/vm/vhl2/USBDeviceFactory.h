#pragma once
// Finds the devices a filter selects and reports each by its lower-cased interface path;
// optionally keeps reporting arrivals and removals of the same interface class.

#include "vm/vhl2/USBDeviceFilter.h"
#include "vm/vhl2/USBDeviceInfo.h"

#include <functional>

namespace VM::VHL2 {

class USBDeviceFactory {
public:
    using tCallback = std::function<void(const USBDeviceOSHandle&, const USBDeviceFilter&)>;
    class OSImpl;

    USBDeviceFactory();
    virtual ~USBDeviceFactory();
    USBDeviceFactory(const USBDeviceFactory&) = delete;
    USBDeviceFactory& operator=(const USBDeviceFactory&) = delete;

    // Either may be empty.
    void setCallbacks(tCallback arrival, tCallback removal);

    // Reports every present device that fits through the arrival callback before it
    // returns. True when the enumeration ran, whether or not a device was found. With
    // `notify`, later arrivals and removals are reported on the thread that made the
    // notification window; such a finder must be scanned and stopped on that thread.
    // Without that window a scan with `notify` fails and reports nothing.
    bool scan(const USBDeviceFilter& filter, bool notify);
    // Forgets the devices seen and stops notifications.
    void stop();

    bool isActive() const { return m_active; }

private:
    friend class OSImpl;

    OSImpl* m_impl;
    bool m_active = false;
    tCallback m_arrival;
    tCallback m_removal;
};

}  // namespace VM::VHL2
