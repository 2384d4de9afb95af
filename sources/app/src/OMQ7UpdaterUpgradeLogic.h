#pragma once
// Everything the updater does with the controller: find it, read its revision, switch it
// into DFU mode and write the carried image on a worker thread whose result the page polls.
// All operations but the worker body run on the user-interface thread.

#include "UpdateResult.h"

#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/USBDeviceFilter.h"
#include "vm/vhl2/USBDeviceInfo.h"

#include <boost/thread/thread.hpp>

#include <chrono>
#include <functional>
#include <string>

namespace VM::UIA {
class StandaloneWindow;
}
namespace VM::VWL {
template <class WindowClass>
class Window;
}

namespace VM {

class OMQ7UpdaterUpgradeLogic {
public:
    // Starts a thread that runs `body`; throws what the threading library throws.
    using tThreadStarter = std::function<boost::thread(std::function<void()> body)>;

    struct tOptions {
        // The worker's wait between closing the device and storing its result, so that
        // the page's first look comes after the controller restarted.
        std::chrono::milliseconds settleTime{5000};
        // How long inProgress and stop wait for the worker to end.
        std::chrono::milliseconds joinTimeout{500};
        // The time source of the device's own waits; null is the system's.
        VHL2::Clock* deviceClock = nullptr;
        // Empty: a plain boost::thread.
        tThreadStarter startThread;
    };

    OMQ7UpdaterUpgradeLogic();
    explicit OMQ7UpdaterUpgradeLogic(tOptions options);
    // Cuts short a worker's final wait and joins it: no worker may outlive the device.
    ~OMQ7UpdaterUpgradeLogic();
    OMQ7UpdaterUpgradeLogic(const OMQ7UpdaterUpgradeLogic&) = delete;
    OMQ7UpdaterUpgradeLogic& operator=(const OMQ7UpdaterUpgradeLogic&) = delete;

    // Looks for the controller in normal mode, then in DFU mode; true when the device is
    // open (also when it already was).
    bool scan();
    // The finder's arrival callback: opens the device on a unit that offers DFU.
    void onArrival(const VHL2::USBDeviceOSHandle& handle, const VHL2::USBDeviceFilter& filter);
    // DETACH, 5 s, and the same unit again in DFU mode (blocks this thread meanwhile).
    bool enterDfu();
    // The unit in DFU mode, without a DETACH: after a failed enterDfu.
    bool findDfu();
    // Starts the worker; false with result -1 when the device is not open in DFU mode or
    // no thread could be made.
    bool startUpdate(UpdateResult& result);
    // The worker's body: the download, then the result as its very last action.
    void updateThread(UpdateResult& result);
    void getInfo(VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest, bool& updateAvailable);
    // Whether a worker still runs after a timed join.
    bool inProgress();
    // Asks a worker that does not end within the timed join to end at the manifestation's
    // wait or at its final wait, without a result; the blocks of the image are all sent.
    void stop();
    // What the destructor does, for owners that must be sure no worker writes a result any
    // more before the result's owner goes: the worker skips its waits and is joined.
    void shutdown();
    // The logic needs nothing from the window.
    void onWindow(VWL::Window<UIA::StandaloneWindow>*) {}

    // The controller's filter: its DFU driver interface, normal-mode product id.
    static VHL2::USBDeviceFilter controllerFilter();

private:
    bool joinWithin(std::chrono::milliseconds timeout);

    VHL2::DFUDevice device;
    boost::thread worker;
    tOptions options;
    // Serial number of the unit the last update went to; once set, scans accept only it.
    std::string updatedSerial;
};

}  // namespace VM
