/*
 * Brings up the library's services in a fixed order and tears them down again: system info, file
 * types, the device notification window and the volume list, then OLE and COM. A failed start runs
 * exit, which undoes whatever had begun.
 */
#include "vm/gp/Init.h"

#include "common/OleDetail.h"
#include "vm/gp/Application.h"
#include "vm/gp/Assertion.h"
#include "vm/gp/COM.h"
#include "vm/gp/DeviceNotification.h"
#include "vm/gp/FileTypes.h"
#include "vm/gp/Localize.h"
#include "vm/gp/Log.h"
#include "vm/gp/SystemInfo.h"
#include "vm/gp/VolumeInfo.h"

#include <atomic>

namespace VM::GP {

namespace {

// Start-up and exit run on the user-interface thread only.
bool initialised = false;
// True until init runs, and again after exit.
std::atomic<bool> stopped{true};
const bool deviceNotificationWanted = true;

bool startServices() {
    try {
        SystemInfo::init();
        FileTypes::init();
        if (deviceNotificationWanted && !DeviceNotification::ensureWindow())
            return false;
        VolumeInfo::init();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool init(std::uint32_t applicationCode, const char* displayName) {
    // A second init without an exit in between fails an assertion.
    if (initialised)
        assertionFailed("init_gp", 55, nullptr);

    setApplicationCode(applicationCode);
    if (displayName)
        setApplicationName(displayName);
    setStopped(false);

    // initialised is still false here, so exit skips oleUninitialize for the OLE that was never
    // started.
    if (!startServices()) {
        exit();
        return false;
    }
    DETAIL::oleInitialize();
    initCOM();
    initialised = true;
    return true;
}

void exit() {
    removeLocalizedStringProvider();
    FileTypes::exit();
    VolumeInfo::exit();
    DeviceNotification::destroyWindow();
    exitCOM();
    setStopped(true);
    if (initialised)
        DETAIL::oleUninitialize();
    Log::exit();
    initialised = false;
}

void setStopped(bool value) { stopped.store(value); }

bool isStopped() { return stopped.load(); }

}  // namespace VM::GP
