/*
 * Walks one firmware update through its seven states and reaches the controller only through the
 * callbacks handed to start. step acts on the current state as the action button would. poll reads
 * the worker's result until it is final and then checks the updated unit. Every callback runs
 * inside guarded, so a throw becomes a logged line and usually the error state.
 */
#include "UpdateRoad.h"

#include <exception>
#include <thread>
#include <utility>

namespace VM {
namespace {

// What the error view shows when a callback failed before the worker had a result.
constexpr std::int32_t kNotStarted = UpdateResult::notInDfuMode;

}  // namespace

UpdateRoad::UpdateRoad() : m_sleep([](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); }) {}

void UpdateRoad::start(tCallbacks callbacks) {
    m_callbacks = std::move(callbacks);
    guarded([this] { enter(ConnectPrompt); });
    step();
}

void UpdateRoad::step() {
    guarded([this] {
        switch (m_state) {
        case ConnectPrompt:
            // A failed scan leaves the state as it is and enters nothing, so the prompt stays as
            // shown.
            if (m_callbacks.scan())
                enter(readDevice().updateAvailable ? UpdateAvailable : UpToDate);
            break;
        case UpdateAvailable:
            if (m_callbacks.enterDfu())
                startUpdating();
            else
                enter(BootFailed);
            break;
        case BootFailed:
            // A unit already in DFU mode is used at once. Otherwise it is scanned and sent into
            // DFU again, and if either call fails the state stays BootFailed.
            if (m_callbacks.findDfu() || (m_callbacks.scan() && m_callbacks.enterDfu()))
                startUpdating();
            break;
        case UpToDate:
        case Updating:
        case UpdateSucceeded:
        case UpdateError:
            break;
        }
    });
}

void UpdateRoad::startUpdating() {
    // This is cleared before entering Updating. If the listener or startUpdate throws, fail then
    // ends in UpdateError with the not-started number instead of waiting for a worker.
    m_workerStarted = false;
    enter(Updating);
    m_result.store(UpdateResult::running);
    m_workerStarted = m_callbacks.startUpdate(m_result);
    if (!m_workerStarted)
        enter(UpdateError, m_result.load());
}

bool UpdateRoad::poll() {
    if (m_state != Updating)
        return false;
    const std::int32_t result = m_result.load();
    if (result == UpdateResult::running)
        return true;
    guarded([this, result] {
        // Only a positive result, imageWritten, counts as written. A negative one, such as
        // downloadFailed (-2), is shown as that error number.
        if (result > 0 && updatedUnitIsBack())
            enter(UpdateSucceeded);
        else
            enter(UpdateError, result);
    });
    return false;
}

bool UpdateRoad::updatedUnitIsBack() {
    bool found = m_callbacks.scan();
    if (!found) {
        m_sleep(kSecondLook);
        found = m_callbacks.scan();
    }
    // After an update the logic's scan opens only the unit its worker updated, whichever
    // unit the fields showed before: its revision alone decides.
    if (!found)
        return false;
    const tDevice device = readDevice();
    // The two revisions are compared as strings, so they must match exactly.
    return device.installed == device.newest;
}

UpdateRoad::tDevice UpdateRoad::readDevice() {
    VHL2::USBDeviceInfo info;
    tDevice device;
    m_callbacks.getInfo(info, device.installed, device.newest, device.updateAvailable);
    device.serialNumber = info.serialNumber;
    if (m_listener.deviceRead)
        m_listener.deviceRead(device);
    return device;
}

UpdateRoad::tDevice UpdateRoad::blankDevice() const {
    VHL2::USBDeviceInfo info;
    tDevice device;
    m_callbacks.getInfo(info, device.installed, device.newest, device.updateAvailable);
    // Only the newest revision from getInfo is kept. The serial number and the installed revision
    // show "-", and no update is offered.
    return {"-", "-", device.newest, false};
}

template <class Body>
void UpdateRoad::guarded(Body body) {
    try {
        body();
    } catch (const std::exception& failure) {
        fail(failure.what());
    } catch (...) {
        fail("an exception of unknown type");
    }
}

void UpdateRoad::fail(const char* what) {
    const bool updating = m_state == Updating && m_workerStarted;
    const std::int32_t result = m_result.load();
    if (updating && result == UpdateResult::running) {
        // The worker still writes: no end can be shown before it has one; polling goes on.
        if (m_listener.failed)
            m_listener.failed(std::string("while the update runs: ") + what);
        return;
    }
    if (m_listener.failed)
        m_listener.failed(std::string("the update stopped on an error: ") + what);
    // A finished worker's own result is shown; before a worker started, the not-started number
    // (-1) is shown.
    enter(UpdateError, updating ? result : kNotStarted);
}

void UpdateRoad::enter(State state, std::int32_t errorNumber) {
    m_state = state;
    if (m_listener.entered)
        m_listener.entered(state, errorNumber);
}

}  // namespace VM
