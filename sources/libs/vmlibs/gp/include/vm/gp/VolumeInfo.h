#pragma once
// The mounted volumes with their drive types, kept up to date from the
// device-change broadcasts, and listeners told of arrivals and removals.

#include <cstdint>
#include <string>
#include <vector>

namespace VM::GP::VolumeInfo {

// Type bits of a volume.
enum eType : std::int32_t {
    kUnrecognised = 0,
    kFixed = 1,  // also RAM disks and drives without a root directory
    kCDROM = 2,
    kFloppy = 4,  // a removable drive A: or B:
    kRemovable = 8,
    kRemote = 16,
};

struct Volume {
    std::string name;  // drive letter and ':'
    std::int32_t type = kUnrecognised;
};

class ListenerCallback {
public:
    virtual void onVolumeChange(bool removed, const Volume& volume) = 0;
    virtual ~ListenerCallback() = default;
};

struct Listener {
    std::string nameFilter;                // empty: every volume
    std::int32_t typeMask = 0;             // 0: every type
    ListenerCallback* callback = nullptr;  // not owned; remove before destroying it
};

// Lists the volumes and follows the notification window's volume broadcasts.
bool init();
void exit();

// Lists the volumes anew; true when at least one was found.
bool rescanInternal();

// An arrival rescans the list, a removal drops the volume; then the matching
// listeners are called, newest first, with the volume's listed type.
void onVolumeChange(bool removed, const Volume& volume);

std::vector<Volume> volumes();

void addListener(const Listener& listener);
// Removes every registration of the callback.
void removeListener(ListenerCallback* callback);

}  // namespace VM::GP::VolumeInfo
