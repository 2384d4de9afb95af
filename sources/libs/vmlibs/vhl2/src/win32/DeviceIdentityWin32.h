#pragma once
// Identity reading on an open device handle.

#include "vm/vhl2/USBDeviceInfo.h"
#include "win32/IoctlWin32.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace VM::VHL2 {

// Device descriptor (ids, revision) and, with strings, the product, manufacturer and
// serial number strings; failed strings stay empty. Requests go overlapped through
// `slot`.
bool readDescriptors(HANDLE device, tRequestSlot& slot, USBDeviceInfo& info, bool withStrings);
bool readStringDescriptor(HANDLE device, tRequestSlot& slot, uint8_t index, std::string& text);

// The same with a request slot of their own.
bool readDescriptors(HANDLE device, USBDeviceInfo& info, bool withStrings);
bool readStringDescriptor(HANDLE device, uint8_t index, std::string& text);

bool readHidIdentity(HANDLE device, USBDeviceInfo& info, bool withStrings);

}  // namespace VM::VHL2
