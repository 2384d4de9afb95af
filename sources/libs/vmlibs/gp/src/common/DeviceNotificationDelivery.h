#pragma once
// Between the notification window and the listener list.

#include <cstdint>

struct _DEV_BROADCAST_HDR;

namespace VM::GP::DETAIL {

bool notificationWindowExists();

// Each runs under the listener mutex, in list order; a listener may add or
// remove listeners, itself included, while it is being called.
void deliverVolumeChange(bool removed, std::uint32_t unitMask);
void deliverDeviceInterfaceChange(bool removed, const _DEV_BROADCAST_HDR* header);
void deliverDeviceChange(bool removed);

}  // namespace VM::GP::DETAIL
