#pragma once
// A device behind the maker's DFU driver, speaking USB DFU 1.1: its DFU information,
// the switches between runtime and DFU mode, and the download of a firmware image.

#include "vm/vhl2/Clock.h"
#include "vm/vhl2/DFUStatus.h"
#include "vm/vhl2/USBDevice.h"
#include "vm/vhl2/USBDeviceFilter.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VM::VHL2 {

class USBDeviceFactory;

// Input of the driver's Download request: uint16 block number, uint16 length, the data.
struct DFUDownloadBlock {
    uint16_t blockNumber = 0;
    uint16_t length = 0;
    uint8_t data[8192] = {};
};
static_assert(sizeof(DFUDownloadBlock) == 8196, "the driver's record");

class DFUDevice : public USBDevice {
public:
    // Interface protocol values.
    enum eProtocol : uint8_t { eNoDfu = 0, eRuntimeMode = 1, eDfuMode = 2 };
    static constexpr uint8_t manifestationTolerantBit = 0x04;
    static constexpr uint8_t willDetachBit = 0x08;

    // Generous bounds past which a device that keeps the host waiting counts as stuck,
    // counted from the end of the first time it announced, so that they never shorten it.
    static constexpr uint64_t maxBusyWaitMs = 2 * 60 * 1000;           // per block
    static constexpr uint64_t maxManifestationWaitMs = 5 * 60 * 1000;  // tolerant device
    // Waits of the mode changes and of the manifestation phase: the least the host waits,
    // whatever the unit announces.
    static constexpr uint32_t reconnectWaitMs = 5000;
    static constexpr uint32_t tolerantManifestationWaitMs = 1000;
    static constexpr uint32_t manifestationWaitMs = 10000;
    // A unit that re-enumerates after manifestation is looked for this often within each
    // wait, so it is found soon after it is back.
    static constexpr uint32_t manifestationLookIntervalMs = 500;
    static constexpr uint32_t minPollWaitMs = 1;
    // A unit is sent nothing, not even DFU_ABORT or a reset, before the time its last answer
    // announced (bwPollTimeout, up to the 24 bits' 4.6 hours) is over: it may still be
    // writing, and keep silent or stall meanwhile.
    //
    // A stop request is looked at at least this often while the unit's time is awaited, and
    // taken once the wait's phase (a block, the manifestation, abort or reset) has run this
    // long: a short manifestation (the maker's units take two seconds) still ends as it
    // would, with the unit's reset into its new firmware.
    static constexpr uint32_t stopCheckIntervalMs = 1000;
    static constexpr uint32_t stopGraceMs = 3000;

    // From the last successful GetInfo; close keeps them.
    uint8_t interfaceProtocol = 0;
    uint8_t bmAttributes = 0;
    // The manifestation of a unit that re-enumerates ends after this many seconds: the
    // maker's units report it with that meaning, not the milliseconds of DFU 1.1.
    uint16_t wDetachTimeOut = 0;
    uint16_t wTransferSize = 0;
    uint8_t extraInfoByte = 0;  // byte 6 of GetInfo, or the protocol on a 6-byte answer

    // Null puts the system clock back.
    void setClock(Clock* clock) {
        m_clock = clock ? clock : &systemClock();
        m_answerDueMs = 0;
    }
    Clock& clock() const { return *m_clock; }
    // Asked while the unit's time is awaited: true ends the wait, past the grace, without a
    // further request (the unit finishes on its own). Empty: never.
    void setStopRequest(std::function<bool()> requested) { m_stopRequested = std::move(requested); }
    // The last download, or an abort or reset after it, ended on a stop request: nothing
    // more was sent to the unit.
    bool stoppedWhileWaiting() const { return m_stopped; }

    bool readDfuInfo();
    // Opens the device; true only when it offers DFU (it stays open either way).
    bool openIfDfu(const USBDeviceOSHandle& handle);
    bool detach();
    bool getStatus(DFUStatus& status);
    // Both wait first for the time the unit announced last; false, unsent, on a stop.
    bool abort();
    bool leaveDfuMode();
    // After a detach: closes, waits 5 s and opens the same unit (same serial number)
    // under the DFU-mode product id. True when the device is open afterwards.
    bool reconnectInDfuMode();

    // Writes a whole image and follows the manifestation; `status` says why on false.
    bool download(const uint8_t* data, uint32_t length, DFUStatus& status);
    bool downloadBlock(const DFUDownloadBlock& block, DFUStatus& status);

protected:
    bool onOpened() override;

private:
    bool manifest(DFUStatus& status);
    // One wait of the manifestation of a unit that re-enumerates, looking for it meanwhile
    // and resetting it once its own manifestation time is over, and again every wait while
    // it is not back. False on a stop request.
    bool awaitReturn(USBDeviceFactory& finder, const uint8_t& awaitedState);
    // A status request, its announced time noted; a state request. Both first wait for the
    // time the unit announced last.
    bool pollStatus(DFUStatus& status);
    bool pollState(uint8_t& state);
    // What is left of the announced time, and at least `atLeastMs`.
    uint32_t announcedWaitMs(uint32_t atLeastMs);
    // The rest of the announced time, stoppable; false on a stop request.
    bool awaitAnnouncedTime();
    // A stoppable pause sleeps in slices while a stop request is set, and gives false on a
    // stop.
    bool pause(uint32_t ms, bool stoppable);
    bool stopRequested();
    bool getState(uint8_t& state);
    // A DFU driver request without data in either direction.
    bool plainRequest(uint32_t code);

    Clock* m_clock = &systemClock();
    DFUDownloadBlock m_block;
    std::function<bool()> m_stopRequested;
    bool m_stopped = false;
    uint64_t m_phaseStartMs = 0;  // the stop grace counts from here
    // No request before this time on the clock: the last announced bwPollTimeout.
    uint64_t m_answerDueMs = 0;
    // Manifestation of a unit that is not tolerant: the end of its own manifestation time,
    // after which it is reset, and again a wait later while it is not back.
    uint64_t m_resetDueMs = 0;
    uint64_t m_nextResetMs = 0;
};

// Arrival callback of the finder: opens `device` on the unit when it is not open yet and
// the unit's serial number is `serial` (any unit when `serial` is empty).
void openIfSerialMatches(const USBDeviceOSHandle& handle, const USBDeviceFilter& filter, DFUDevice* device,
                         const std::string& serial);

}  // namespace VM::VHL2
