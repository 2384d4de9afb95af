#pragma once
// Windows device-change broadcasts turned into calls on registered listeners.
// Broadcasts arrive at a hidden window made on the thread that starts the
// library; listeners are called on that thread.

struct _DEV_BROADCAST_HDR;

namespace VM::GP {

class DeviceNotificationListener {
public:
    virtual ~DeviceNotificationListener() = default;
    // Every arrival or removal, whatever the device type.
    virtual void onDeviceChange(bool removed);
    // A device interface; the header is the broadcast's DEV_BROADCAST_DEVICEINTERFACE_W.
    virtual void onDeviceInterfaceChange(bool removed, const _DEV_BROADCAST_HDR* header);
    // A volume; only the character the pointer addresses is the drive letter.
    virtual void onVolumeChange(bool removed, const char* driveLetter);
};

namespace DeviceNotification {

// Creates the window on first use; false when it cannot be made.
bool ensureWindow();
void destroyWindow();

// Listeners are kept in registration order, duplicates included. Both may be
// called from inside a listener call. Adding does nothing without the window
// and then gives false. A listener must be removed before it is destroyed.
bool addListener(DeviceNotificationListener* listener);
void removeListener(DeviceNotificationListener* listener);

}  // namespace DeviceNotification

}  // namespace VM::GP
