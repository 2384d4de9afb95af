#include "vm/vhl2/DFUDevice.h"

#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceIdentity.h"
#include "vm/vhl2/DeviceLog.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2/USBDeviceFactory.h"

#include <algorithm>
#include <cstring>

namespace VM::VHL2 {

namespace {

void fail(DFUStatus& status, uint8_t code) { status.bStatus = code; }

// Arrival callback of the manifestation phase: a unit that came back in normal mode with
// the device's serial number is the device, restarted with its new image.
void reopenAfterManifestation(const USBDeviceOSHandle& handle, const USBDeviceFilter& filter, DFUDevice& device,
                              uint8_t& awaitedState) {
    USBDeviceInfo unit;
    if (!readIdentityByKind(handle.path, filter, unit, true))
        return;
    if (unit.productId != productFamily(device.info().productId) || unit.serialNumber != device.info().serialNumber)
        return;
    device.close();
    device.open(handle);
    awaitedState = eDfuManifestWaitReset;
}

}  // namespace

bool DFUDevice::download(const uint8_t* data, uint32_t length, DFUStatus& status) {
    status = DFUStatus{};
    if (!data || length == 0) {
        fail(status, eDfuErrTarget);
        return false;
    }
    if (interfaceProtocol != eDfuMode) {
        fail(status, eDfuErrWrite);
        return false;
    }
    const uint32_t transferSize = wTransferSize;
    if (transferSize == 0 || transferSize > sizeof m_block.data - 1) {
        fail(status, eDfuErrUnknown);
        if (logLevelThreshold <= 2)
            logMessage(2, "%s: Unsupported wTransferSize (%d)\n", "DFUDevice", int(transferSize));
        return false;
    }

    m_stopped = false;
    m_answerDueMs = 0;
    // Many short polls follow: on a coarse system tick each would cost up to 15.6 ms.
    const Clock::FineSleeps fineSleeps(clock());
    const uint32_t fullBlocks = length / transferSize;
    const uint32_t remainder = length % transferSize;
    m_block.length = uint16_t(transferSize);
    for (uint32_t i = 0; i < fullBlocks; ++i) {
        m_block.blockNumber = uint16_t(i);
        std::memcpy(m_block.data, data + uint64_t(i) * transferSize, transferSize);
        if (!downloadBlock(m_block, status))
            return false;
    }
    if (remainder != 0) {
        m_block.length = uint16_t(remainder);
        m_block.blockNumber = uint16_t(fullBlocks);
        std::memcpy(m_block.data, data + (length - remainder), remainder);
        if (!downloadBlock(m_block, status))
            return false;
    }

    // The empty block ends the image; it carries the last block's number when there was a
    // remainder, else the next one.
    m_block.length = 0;
    m_block.blockNumber = uint16_t(fullBlocks);
    m_phaseStartMs = clock().nowMs();
    if (!awaitAnnouncedTime())
        return false;
    if (driverRequest(uint32_t(DfuDriverIoctl::Download), &m_block, uint32_t(sizeof m_block), nullptr, 0) != 0) {
        fail(status, eDfuErrUnknown);
        return false;
    }
    return manifest(status);
}

bool DFUDevice::downloadBlock(const DFUDownloadBlock& sent, DFUStatus& status) {
    m_phaseStartMs = clock().nowMs();
    if (!awaitAnnouncedTime())
        return false;
    if (driverRequest(uint32_t(DfuDriverIoctl::Download), &sent, uint32_t(sizeof sent), nullptr, 0) != 0) {
        fail(status, eDfuErrUnknown);
        return false;
    }
    uint64_t giveUpMs = 0;
    for (;;) {
        if (!pollStatus(status)) {
            fail(status, eDfuErrUnknown);
            return false;
        }
        if (status.bStatus != eDfuStatusOk)
            return false;
        if (status.bState != eDfuDownloadBusy)
            return status.bState == eDfuDownloadIdle;
        // The bound counts from the end of the first time the unit announced.
        if (giveUpMs == 0) {
            giveUpMs = m_answerDueMs + maxBusyWaitMs;
        } else if (clock().nowMs() >= giveUpMs) {
            fail(status, eDfuErrUnknown);
            return false;
        }
        // Never without a pause, even when the unit asks for none.
        if (!pause(announcedWaitMs(minPollWaitMs), true))
            return false;
    }
}

bool DFUDevice::stopRequested() {
    if (!m_stopped && m_stopRequested && clock().nowMs() - m_phaseStartMs >= stopGraceMs && m_stopRequested())
        m_stopped = true;
    return m_stopped;
}

uint32_t DFUDevice::announcedWaitMs(uint32_t atLeastMs) {
    const uint64_t now = clock().nowMs();
    const uint64_t announced = m_answerDueMs > now ? m_answerDueMs - now : 0;
    return uint32_t(std::max<uint64_t>(announced, atLeastMs));
}

bool DFUDevice::awaitAnnouncedTime() { return pause(announcedWaitMs(0), true); }

bool DFUDevice::pause(uint32_t ms, bool stoppable) {
    // Once stopped, the unit is sent nothing more until the next download.
    if (stoppable && m_stopped)
        return false;
    if (!stoppable || !m_stopRequested) {
        if (ms != 0)
            clock().sleepMs(ms);
        return true;
    }
    while (ms != 0) {
        if (stopRequested())
            return false;
        const uint32_t slice = std::min(ms, stopCheckIntervalMs);
        clock().sleepMs(slice);
        ms -= slice;
    }
    return !stopRequested();
}

bool DFUDevice::pollStatus(DFUStatus& status) {
    pause(announcedWaitMs(0), false);
    if (!getStatus(status))
        return false;
    m_answerDueMs = clock().nowMs() + status.pollTimeoutMs();
    return true;
}

bool DFUDevice::pollState(uint8_t& state) {
    pause(announcedWaitMs(0), false);
    return getState(state);
}

bool DFUDevice::manifest(DFUStatus& status) {
    m_phaseStartMs = clock().nowMs();
    uint8_t awaitedState = eDfuError;
    pollState(awaitedState);

    const bool tolerant = bmAttributes & manifestationTolerantBit;
    // A unit that is not tolerant waits in dfuMANIFEST-WAIT-RESET for a reset, whatever
    // bitWillDetach says (that bit speaks of DFU_DETACH only); one that re-enumerates by
    // itself is found before, or takes the reset on a handle that is gone. The reset comes
    // not before the first wait is over, nor before the time the unit announced.
    m_resetDueMs = clock().nowMs() + manifestationWaitMs;
    m_nextResetMs = m_resetDueMs;
    // A tolerant unit still manifesting this long after its own manifestation time is stuck.
    uint64_t giveUpMs = clock().nowMs() + maxManifestationWaitMs;
    uint64_t elapsedMs = 0;

    USBDeviceFactory finder;
    finder.setCallbacks(
        [this, &awaitedState](const USBDeviceOSHandle& handle, const USBDeviceFilter& filter) {
            reopenAfterManifestation(handle, filter, *this, awaitedState);
        },
        nullptr);

    while (status.bStatus == eDfuStatusOk) {
        switch (awaitedState) {
        case eDfuAppIdle:
        case eDfuManifestWaitReset:
            status.bState = awaitedState;
            status.bStatus = eDfuStatusOk;
            return true;
        case eDfuIdle:
            if (!pollStatus(status)) {
                fail(status, eDfuErrUnknown);
                return false;
            }
            return status.bStatus == eDfuStatusOk;
        case eDfuManifestSync:
            if (pollStatus(status)) {
                if (status.bStatus != eDfuStatusOk)
                    return false;
                // A tolerant unit that has manifested goes to dfuIDLE on this request.
                if (status.bState == eDfuIdle)
                    return true;
                // The answer that begins the manifestation announces how long it takes; a
                // reset before that time is over could cut the unit's write short.
                m_resetDueMs = clock().nowMs() + std::max(manifestationWaitMs, status.pollTimeoutMs());
                m_nextResetMs = m_resetDueMs;
                giveUpMs = m_answerDueMs + maxManifestationWaitMs;
            }
            awaitedState = eDfuManifest;
            break;
        case eDfuManifest:
            if (tolerant) {
                // Still manifesting after the bound: stuck; an answer that ends the phase
                // is taken even at the last question.
                if (clock().nowMs() >= giveUpMs) {
                    fail(status, eDfuErrUnknown);
                    break;
                }
                // The image is written: a stop ends the wait, with no request after it.
                if (!pause(announcedWaitMs(tolerantManifestationWaitMs), true))
                    return false;
                if (!getState(awaitedState))
                    fail(status, eDfuErrUnknown);
                break;
            }
            // Every wait ends with a look, so the bound is only checked after one.
            if (!awaitReturn(finder, awaitedState))
                return false;
            if (awaitedState != eDfuManifest)
                break;
            // The bound counts from the end of the unit's own manifestation time.
            if (clock().nowMs() < m_resetDueMs)
                break;
            if (elapsedMs / 1000 > wDetachTimeOut) {
                fail(status, eDfuErrUnknown);
                break;
            }
            elapsedMs += manifestationWaitMs;
            break;
        default:
            fail(status, eDfuErrUnknown);
            break;
        }
    }
    return false;
}

bool DFUDevice::awaitReturn(USBDeviceFactory& finder, const uint8_t& awaitedState) {
    const uint16_t family = productFamily(info().productId);
    const USBDeviceFilter* filter = family ? familyVendorDriverFilter(family) : nullptr;
    for (uint32_t waitedMs = 0; waitedMs < manifestationWaitMs && awaitedState == eDfuManifest;
         waitedMs += manifestationLookIntervalMs) {
        if (!pause(manifestationLookIntervalMs, true))
            return false;
        if (filter) {
            finder.scan(*filter, false);
            finder.stop();
        }
        if (awaitedState != eDfuManifest || clock().nowMs() < m_nextResetMs)
            continue;
        // Until the unit is back, a reset every wait: one the driver accepted may not have
        // reached a unit still in DFU mode, and one that fails (the unit is away) is harmless.
        plainRequest(uint32_t(DfuDriverIoctl::Reset));
        m_nextResetMs = clock().nowMs() + manifestationWaitMs;
    }
    return true;
}

}  // namespace VM::VHL2
