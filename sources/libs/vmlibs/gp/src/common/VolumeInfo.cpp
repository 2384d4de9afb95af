/*
 * Keeps a list of the volumes present, rebuilt from a drive source, and tells registered listeners
 * when a volume arrives or goes. init fills the list and hooks the device notification window,
 * whose volume broadcasts reach onVolumeChange. That refreshes or trims the list, then calls each
 * listener whose name and type filters match. The list and the listener vector each have their own
 * mutex, and active makes onVolumeChange and exit do nothing outside an init–exit span.
 */
#include "vm/gp/VolumeInfo.h"

#include "common/VolumeDrives.h"
#include "vm/gp/DeviceNotification.h"
#include "vm/gp/Log.h"
#include "vm/gp/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace VM::GP {

namespace {

const char* const rescanChannel = "+GP.VolumeInfo.rescanInternal";

// An injected source for tests; null means rescanInternal reads the system's drives.
std::atomic<DETAIL::DriveSource*> driveSource{nullptr};

// Lock order: the device listener mutex, then volumeMutex; listenerMutex is
// taken only after volumeMutex has been released.
std::recursive_mutex volumeMutex;
std::vector<VolumeInfo::Volume> volumeList;
std::atomic<bool> active{false};

std::recursive_mutex listenerMutex;
std::vector<VolumeInfo::Listener> listeners;

void log(const std::string& message) { Log::write(rescanChannel, message.data(), message.size()); }

// Maps a drive type to one VolumeInfo type bit. Removable drives lettered A or B count as
// floppies, and an unexpected type is logged.
std::int32_t typeBits(unsigned driveType, wchar_t letter) {
    switch (driveType) {
    case DETAIL::kDriveFixed:
    case DETAIL::kDriveRAMDisk:
        return VolumeInfo::kFixed;
    case DETAIL::kDriveNoRootDir:
        log("DriveType DRIVE_NO_ROOT_DIR detected!?!");
        return VolumeInfo::kFixed;
    case DETAIL::kDriveRemovable:
        return letter == L'A' || letter == L'B' ? VolumeInfo::kFloppy : VolumeInfo::kRemovable;
    case DETAIL::kDriveRemote:
        return VolumeInfo::kRemote;
    case DETAIL::kDriveCDROM:
        return VolumeInfo::kCDROM;
    default:
        log(fmt::format("unknown DriveType: {}", static_cast<int>(driveType)));
        return VolumeInfo::kUnrecognised;
    }
}

// Drives that may be empty are listed only with a medium in them.
bool needsMediumTest(std::int32_t type) {
    return type == VolumeInfo::kUnrecognised || type == VolumeInfo::kCDROM || type == VolumeInfo::kRemovable;
}

// Hands the notification window's volume broadcasts to the volume list.
class DeviceNotificationHelper : public DeviceNotificationListener {
public:
    // Only the first character of driveLetter is used, so "E" becomes the name "E:"; the type
    // stays unrecognised until onVolumeChange finds the listed entry.
    void onVolumeChange(bool removed, const char* driveLetter) override {
        VolumeInfo::onVolumeChange(removed,
                                   VolumeInfo::Volume{std::string{*driveLetter, ':'}, VolumeInfo::kUnrecognised});
    }
};

DeviceNotificationHelper helper;

}  // namespace

namespace DETAIL {

void setDriveSource(DriveSource* source) { driveSource.store(source); }

}  // namespace DETAIL

namespace VolumeInfo {

bool init() {
    active.store(true);
    {
        std::lock_guard<std::recursive_mutex> lock(volumeMutex);
        // The recursive mutex lets rescanInternal take volumeMutex again while this lock is held.
        rescanInternal();
    }
    DeviceNotification::addListener(&helper);  // nothing without the window
    return true;
}

void exit() {
    if (!active.load())
        return;
    DeviceNotification::removeListener(&helper);
    {
        std::lock_guard<std::recursive_mutex> lock(volumeMutex);
        volumeList.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(listenerMutex);
        listeners.clear();
    }
    active.store(false);
}

// Rebuilds the whole list from scratch and returns true only when it ends up non-empty. Example:
// root "c:\" of a fixed drive becomes "C:" with kFixed, while a CD drive with no disc is left out.
bool rescanInternal() {
    DETAIL::DriveSource* injected = driveSource.load();
    DETAIL::DriveSource& source = injected ? *injected : DETAIL::systemDriveSource();

    std::lock_guard<std::recursive_mutex> lock(volumeMutex);
    volumeList.clear();
    for (std::wstring root : source.roots()) {
        if (root.empty())
            continue;
        if (root[0] >= L'a' && root[0] <= L'z')
            root[0] = static_cast<wchar_t>(root[0] - L'a' + L'A');
        const wchar_t letter = root[0];
        const std::int32_t type = typeBits(source.driveType(root), letter);
        if (needsMediumTest(type) && !source.mediumPresent(letter))
            continue;
        const std::wstring name = root.back() == L'\\' ? root.substr(0, root.size() - 1) : root;
        volumeList.push_back(Volume{utf16ToUtf8(name), type});
    }
    return !volumeList.empty();
}

// An arrival rescans first, so the new volume is listed and its real type can be copied; a removal
// copies the type from the listed entry before erasing it. If the name is not listed, listeners
// get the caller's type, which is kUnrecognised for broadcasts.
void onVolumeChange(bool removed, const Volume& volume) {
    if (!active.load())
        return;

    Volume changed = volume;
    {
        std::lock_guard<std::recursive_mutex> lock(volumeMutex);
        if (!removed)
            rescanInternal();
        const auto found = std::find_if(volumeList.begin(), volumeList.end(),
                                        [&](const Volume& listed) { return listed.name == volume.name; });
        if (found != volumeList.end()) {
            changed.type = found->type;
            if (removed)
                volumeList.erase(found);
        }
    }

    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    // Newest first; a callback may remove listeners, so the index is checked on each step.
    for (std::size_t index = listeners.size(); index-- > 0;) {
        if (index >= listeners.size())
            continue;
        // Copied so the callback runs with stable data even if it adds or removes listeners.
        const Listener listener = listeners[index];
        // An empty name filter or a zero type mask matches every volume.
        const bool nameMatches = listener.nameFilter.empty() || listener.nameFilter == changed.name;
        const bool typeMatches = listener.typeMask == 0 || (listener.typeMask & changed.type) != 0;
        if (nameMatches && typeMatches && listener.callback)
            listener.callback->onVolumeChange(removed, changed);
    }
}

std::vector<Volume> volumes() {
    std::lock_guard<std::recursive_mutex> lock(volumeMutex);
    // A copy, so callers may read it without holding the lock.
    return volumeList;
}

void addListener(const Listener& listener) {
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    listeners.push_back(listener);
}

// Drops every entry registered with this callback, not only the first.
void removeListener(ListenerCallback* callback) {
    std::lock_guard<std::recursive_mutex> lock(listenerMutex);
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                   [&](const Listener& listener) { return listener.callback == callback; }),
                    listeners.end());
}

}  // namespace VolumeInfo

}  // namespace VM::GP
