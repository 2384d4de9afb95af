#include "vm/gp/DeviceNotification.h"

#include "common/DeviceNotificationDelivery.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace VM::GP {

void DeviceNotificationListener::onDeviceChange(bool) {}
void DeviceNotificationListener::onDeviceInterfaceChange(bool, const _DEV_BROADCAST_HDR*) {}
void DeviceNotificationListener::onVolumeChange(bool, const char*) {}

namespace {

// Recursive: listeners add and remove listeners from inside their calls.
std::recursive_mutex listenerMutex;
std::vector<DeviceNotificationListener*> listeners;

bool stillAt(std::size_t index, DeviceNotificationListener* listener) {
    return index < listeners.size() && listeners[index] == listener;
}

// Calls each listener once; the index moves on only while the listener called
// is still in its place, so one that removes itself does not make the next be
// skipped, and the length is read anew so listeners added meanwhile are called.
template <typename Call>
void forEachListener(Call call) {
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    std::size_t index = 0;
    while (index < listeners.size()) {
        DeviceNotificationListener* listener = listeners[index];
        call(listener, index);
        if (stillAt(index, listener))
            ++index;
    }
}

}  // namespace

namespace DeviceNotification {

bool addListener(DeviceNotificationListener* listener) {
    if (!DETAIL::notificationWindowExists())
        return false;
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    listeners.push_back(listener);
    return true;
}

void removeListener(DeviceNotificationListener* listener) {
    // Also without the window: a listener left behind after an exit would be
    // called, already destroyed, after the next start-up.
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    const auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

}  // namespace DeviceNotification

namespace DETAIL {

void deliverVolumeChange(bool removed, std::uint32_t unitMask) {
    for (int bit = 0; bit < 32; ++bit) {
        if (!(unitMask & (std::uint32_t{1} << bit)))
            continue;
        const char letter = static_cast<char>('A' + bit);
        forEachListener(
            [&](DeviceNotificationListener* listener, std::size_t) { listener->onVolumeChange(removed, &letter); });
    }
}

void deliverDeviceInterfaceChange(bool removed, const _DEV_BROADCAST_HDR* header) {
    forEachListener([&](DeviceNotificationListener* listener, std::size_t index) {
        listener->onDeviceChange(removed);
        if (stillAt(index, listener))
            listener->onDeviceInterfaceChange(removed, header);
    });
}

void deliverDeviceChange(bool removed) {
    forEachListener([&](DeviceNotificationListener* listener, std::size_t) { listener->onDeviceChange(removed); });
}

}  // namespace DETAIL

}  // namespace VM::GP
