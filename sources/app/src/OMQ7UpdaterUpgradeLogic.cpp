#include "OMQ7UpdaterUpgradeLogic.h"

#include "FirmwareImage.h"
#include "FirmwareRevision.h"

#include "vm/vhl2/DFUStatus.h"
#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/USBDeviceFactory.h"

#include <boost/chrono.hpp>

#include <utility>

namespace VM {

namespace {

boost::thread plainThread(std::function<void()> body) { return boost::thread(std::move(body)); }

bool inDfuMode(const VHL2::DFUDevice& device) {
    return device.isOpen() && device.interfaceProtocol == VHL2::DFUDevice::eDfuMode;
}

}  // namespace

OMQ7UpdaterUpgradeLogic::OMQ7UpdaterUpgradeLogic() : OMQ7UpdaterUpgradeLogic(tOptions()) {}

OMQ7UpdaterUpgradeLogic::OMQ7UpdaterUpgradeLogic(tOptions options) : options(std::move(options)) {
    if (!this->options.startThread)
        this->options.startThread = plainThread;
    device.setClock(this->options.deviceClock);
    // Asked on the worker: a stop or a shutdown during manifestation ends the download.
    device.setStopRequest([] { return boost::this_thread::interruption_requested(); });
}

OMQ7UpdaterUpgradeLogic::~OMQ7UpdaterUpgradeLogic() { shutdown(); }

void OMQ7UpdaterUpgradeLogic::shutdown() {
    if (worker.joinable()) {
        // Nobody reads the result any more: skip the waits, but let the blocks all go.
        worker.interrupt();
        worker.join();
    }
}

VHL2::USBDeviceFilter OMQ7UpdaterUpgradeLogic::controllerFilter() { return VHL2::q7DfuDriverFilter; }

bool OMQ7UpdaterUpgradeLogic::scan() {
    VHL2::USBDeviceFactory finder;
    finder.setCallbacks([this](const VHL2::USBDeviceOSHandle& handle,
                               const VHL2::USBDeviceFilter& filter) { onArrival(handle, filter); },
                        nullptr);
    VHL2::USBDeviceFilter filter = controllerFilter();
    finder.scan(filter, false);
    if (!device.isOpen()) {
        filter.productId = uint16_t(filter.productId + 2);  // the DFU-mode product id
        finder.scan(filter, false);
    }
    finder.stop();
    return device.isOpen();
}

void OMQ7UpdaterUpgradeLogic::onArrival(const VHL2::USBDeviceOSHandle& handle, const VHL2::USBDeviceFilter&) {
    VHL2::DFUDevice probe;
    if (!probe.openIfDfu(handle))
        return;
    // After an update only the updated unit, restarted in runtime mode, may answer for it.
    if (!updatedSerial.empty() &&
        (probe.info().serialNumber != updatedSerial || probe.interfaceProtocol != VHL2::DFUDevice::eRuntimeMode))
        return;
    probe.close();
    // One connection at a time: the last unit reported wins.
    if (device.isOpen())
        device.close();
    device.openIfDfu(handle);
}

bool OMQ7UpdaterUpgradeLogic::enterDfu() {
    if (!device.isOpen())
        return false;
    if (device.interfaceProtocol == VHL2::DFUDevice::eDfuMode)
        return true;
    return device.detach() && device.reconnectInDfuMode() && device.wTransferSize != 0;
}

bool OMQ7UpdaterUpgradeLogic::findDfu() {
    if (inDfuMode(device))
        return true;
    return device.reconnectInDfuMode() && device.wTransferSize != 0;
}

bool OMQ7UpdaterUpgradeLogic::startUpdate(UpdateResult& result) {
    if (!inDfuMode(device)) {
        result.store(UpdateResult::notInDfuMode);
        return false;
    }
    result.store(UpdateResult::running);

    // The previous worker has stored its result before anyone can start another, so
    // this join returns at once; it keeps every worker accounted for.
    if (worker.joinable())
        worker.join();

    // Read before the worker owns the device.
    std::string serial = device.info().serialNumber;
    boost::thread started;
    try {
        started = options.startThread([this, &result] { updateThread(result); });
    } catch (const boost::thread_resource_error&) {
        result.store(UpdateResult::notInDfuMode);
        return false;
    }
    updatedSerial = std::move(serial);
    worker = std::move(started);
    return true;
}

void OMQ7UpdaterUpgradeLogic::updateThread(UpdateResult& result) {
    if (!inDfuMode(device)) {
        result.store(UpdateResult::notInDfuMode);
        return;
    }

    int32_t outcome = UpdateResult::imageWritten;
    {
        // The blocks are all sent whatever comes: a unit cut off mid-download stays in DFU
        // mode. A stop ends only a wait for the time the unit announced (the device asks for
        // it, past a grace), and the unit, perhaps still writing, gets neither ABORT nor
        // reset; after a failure both wait for that time too.
        boost::this_thread::disable_interruption untilClosed;
        VHL2::DFUStatus status;
        if (!device.download(firmwareImageData(), firmwareImageSize, status)) {
            if (device.stoppedWhileWaiting()) {
                device.close();
                return;
            }
            device.abort();
            outcome = UpdateResult::downloadFailed;
        }
        device.leaveDfuMode();
        device.close();
    }

    // The one interruption point: stop ends the worker here and the result stays 0.
    const auto until = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(options.settleTime.count());
    try {
        boost::this_thread::sleep_until(until);
    } catch (const boost::thread_interrupted&) {
        return;
    }
    result.store(outcome);
}

void OMQ7UpdaterUpgradeLogic::getInfo(VHL2::USBDeviceInfo& info, std::string& installed, std::string& newest,
                                      bool& updateAvailable) {
    newest = revisionText(carriedRevisionWord);
    if (!device.isOpen()) {
        info.bcdDevice = 0;
        updateAvailable = false;
        return;
    }
    info = device.info();
    installed = revisionText(info.bcdDevice);
    updateAvailable = isUpdateAvailable(info.bcdDevice);
}

bool OMQ7UpdaterUpgradeLogic::joinWithin(std::chrono::milliseconds timeout) {
    return worker.try_join_for(boost::chrono::milliseconds(timeout.count()));
}

bool OMQ7UpdaterUpgradeLogic::inProgress() {
    if (!worker.joinable())
        return false;
    return !joinWithin(options.joinTimeout);
}

void OMQ7UpdaterUpgradeLogic::stop() {
    if (worker.joinable() && joinWithin(options.joinTimeout))
        return;
    worker.interrupt();  // nothing to interrupt without a worker
}

}  // namespace VM
