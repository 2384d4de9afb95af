#pragma once
// Reading a device's identity without keeping it open.

#include "vm/vhl2/USBDeviceFilter.h"
#include "vm/vhl2/USBDeviceInfo.h"

#include <string>

namespace VM::VHL2 {

// By the filter's kind: descriptors, HID attributes, or (generic USB only) the path.
bool readIdentityByKind(const std::wstring& path, const USBDeviceFilter& filter, USBDeviceInfo& info, bool withStrings);

// The ids after "#vid_", "&pid_" and "&rev_" of a lower-case interface path (0 when
// missing). The strings are cleared: a path names no manufacturer or serial number.
bool parseDevicePath(const std::wstring& path, USBDeviceInfo& info);

}  // namespace VM::VHL2
