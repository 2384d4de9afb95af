#pragma once
// The controller's USB DFU 1.1 function as the maker's DFU driver shows it: the state
// table of DFU 1.1 (a request its state does not allow is stalled and leaves the unit in
// dfuERROR, which only DFU_CLRSTATUS, never sent by the driver, or a USB reset leaves),
// download and manifestation, and the fault switches of a real unit. Plain state and
// fixed-size answers only, so that the simulated drivers and the kernel-mode test driver
// build the same machine: no allocation, no locking, no exceptions, no clock of its own.

#include <stddef.h>
#include <stdint.h>

namespace VM::VHL2::SIM {

class DfuFunction {
public:
    // Windows error codes of the answers (the drivers' own).
    static constexpr uint32_t errorInvalidFunction = 1;
    static constexpr uint32_t errorGenFailure = 31;   // the device stalled
    static constexpr uint32_t errorSemTimeout = 121;  // the device did not answer
    static constexpr uint32_t errorInvalidParameter = 87;
    static constexpr uint32_t errorDeviceNotConnected = 1167;

    static constexpr uint32_t noLengthLimit = 0xFFFFFFFF;

    // bmAttributes bits of the DFU functional descriptor.
    static constexpr uint8_t bitManifestationTolerant = 0x04;
    static constexpr uint8_t bitWillDetach = 0x08;

    // The DFU functional descriptor as GetInfo reports it. A tolerant unit goes back to
    // dfuMANIFEST-SYNC when manifestation ends and needs a DFU_GETSTATUS to reach dfuIDLE;
    // any other waits in dfuMANIFEST-WAIT-RESET, for a USB reset unless it will detach,
    // that is re-enumerate in runtime mode by itself.
    struct tDescriptor {
        uint8_t bmAttributes = 0x05;  // can download, manifestation tolerant
        uint16_t wDetachTimeOut = 1000;
        uint16_t wTransferSize = 4096;
    };

    struct tTiming {
        uint32_t pollTimeoutMs = 0;      // bwPollTimeout of the dfuDNBUSY answers
        uint32_t busyPollsPerBlock = 1;  // dfuDNBUSY answers before dfuDNLOAD-IDLE
        uint32_t manifestPolls = 1;      // a tolerant unit's dfuMANIFEST answers to GetState
        // bwPollTimeout of the answer that begins the manifestation, and how long the unit
        // then manifests on its clock (a tolerant one also gives manifestPolls answers).
        uint32_t manifestationMs = 0;
        // bwPollTimeout of the dfuDNLOAD-IDLE answers: the unit still settles a block it
        // took, and nothing, not even the next block or the empty one, may come sooner.
        uint32_t idlePollTimeoutMs = 0;
    };

    struct tFaults {
        bool detachFails = false;
        int32_t badStatusAtBlock = -1;    // GetStatus after this block number ...
        uint8_t badStatus = 14;           // ... answers this bStatus in dfuERROR
        int32_t stallAtBlock = -1;        // DFU_DNLOAD of this block number stalls
        int32_t vanishAtBlock = -1;       // the unit leaves the bus at this block
        bool stuckBusy = false;           // dfuDNBUSY for ever
        int32_t syncAtBlock = -1;         // GetStatus after this block: dfuDNLOAD-SYNC
        uint8_t manifestationStatus = 0;  // GetStatus in dfuMANIFEST-SYNC: this bStatus
        bool getStateFails = false;       // DFU_GETSTATE stalls
        bool getInfoFails = false;
        uint32_t getInfoLength = noLengthLimit;    // GetInfo answers only this many bytes
        uint32_t getStatusLength = noLengthLimit;  // GetStatus answers only this many bytes
        // A request or a reset sent before the previous answer's bwPollTimeout has passed
        // is always counted; with this switch such a request is also stalled into dfuERROR
        // (a reset then cuts a write short as at any time within it).
        bool strictPollTiming = false;
        // A DFU_DNLOAD whose block number does not follow the previous one (0 after
        // dfuIDLE) is stalled into dfuERROR. The empty block that ends the image is not
        // checked: it carries the last block's number or the next one.
        bool strictBlockSequence = false;
        // While its announced manifestation time runs the unit answers no request (DFU 1.1
        // lets a unit keep silent in dfuMANIFEST); only a USB reset reaches it.
        bool silentWhileManifesting = false;
        // A unit with bitWillDetach that still waits in dfuMANIFEST-WAIT-RESET for a reset
        // rather than re-enumerating by itself.
        bool waitsForReset = false;
        // A USB reset during the manifestation time is ignored (the write goes on); without
        // this switch it cuts the write short and the unit holds a damaged image.
        bool ignoresResetWhileManifesting = false;
        // This many USB resets after the manifestation time are accepted by the driver but
        // never reach the unit, which stays in DFU mode waiting for the next.
        uint32_t ignoredResets = 0;
    };

    // What the unit does on the bus after answering.
    enum eAfter { eStay, eReenumerateNormal, eReenumerateDfu, eVanish };

    struct tAnswer {
        uint32_t error = 0;  // a Windows error code
        uint8_t data[8] = {};
        uint32_t length = 0;
        eAfter after = eStay;
        uint32_t awayMs = 0;  // after eReenumerate*: this long away before its usual return
    };

    // Where the received bytes go: the owner keeps the image, the function only its hash.
    struct tImageSink {
        void* context = nullptr;
        void (*blockReceived)(void* context, uint16_t number) = nullptr;
        void (*append)(void* context, const uint8_t* data, uint32_t length) = nullptr;
        void (*discard)(void* context) = nullptr;   // the download in progress is dropped
        void (*complete)(void* context) = nullptr;  // ... or becomes the last one received
    };

    void setSink(const tImageSink& sink) { m_sink = sink; }
    void setDescriptor(const tDescriptor& descriptor) { m_descriptor = descriptor; }
    void setTiming(const tTiming& timing) { m_timing = timing; }
    const tTiming& timing() const { return m_timing; }
    void setFaults(const tFaults& faults) { m_faults = faults; }
    // The image whose intact arrival makes the unit run the carried firmware.
    void setCarriedImage(const uint8_t* data, size_t length);
    void setCarriedHash(uint64_t hash);
    // The revision the unit was plugged in with, which it shows again after any image but
    // the carried one, and the revision the carried image brings.
    void setRevisions(uint16_t plugged, uint16_t carried);
    static uint64_t imageHash(const uint8_t* data, size_t length);

    bool dfuMode() const { return m_dfuMode; }
    // Puts the unit in runtime (appIDLE) or DFU mode (dfuIDLE) without a bus event.
    void setMode(bool dfuMode);
    uint8_t state() const { return m_state; }
    uint32_t pollTimingViolations() const { return m_earlyRequests; }
    // The revision of the image it was last sent: the carried one's when that image arrived
    // intact and its manifestation ended; the plugged-in one's after a damaged image or a
    // write cut short. Unchanged until an image is written.
    uint16_t revision() const { return m_revision; }
    // A new clock: the next request is not early.
    void resetPollTiming() { m_statusDueMs = 0; }

    // The answer of the DFU driver to one of its requests (DfuDriverIoctl), at nowMs.
    tAnswer answer(uint32_t code, const uint8_t* input, uint32_t inputSize, uint64_t nowMs);
    // The unit came back on the bus in runtime or DFU mode after eReenumerate*.
    void reenumerated(bool dfuMode);

private:
    tAnswer download(const uint8_t* input, uint32_t inputSize);
    tAnswer getStatus(uint64_t nowMs);
    tAnswer getState(uint64_t nowMs);
    tAnswer reset(uint64_t nowMs);
    // Within the manifestation time that the unit announced.
    bool manifesting(uint64_t nowMs) const { return m_state == 7 /* dfuMANIFEST */ && nowMs < m_manifestEndMs; }
    // A request the present state does not allow: stalled, and the unit is in dfuERROR.
    tAnswer refuse();
    void install();
    void discardImage();

    tImageSink m_sink;
    tDescriptor m_descriptor;
    tTiming m_timing;
    tFaults m_faults;

    bool m_dfuMode = false;
    uint8_t m_state = 0;  // appIDLE
    uint8_t m_errorStatus = 0;
    uint32_t m_busyLeft = 0;
    uint32_t m_manifestLeft = 0;
    bool m_manifestationEnded = false;  // a tolerant unit back in dfuMANIFEST-SYNC
    uint64_t m_manifestEndMs = 0;
    int32_t m_lastBlock = -1;
    uint64_t m_statusDueMs = 0;  // no DFU_GETSTATUS before this time
    uint32_t m_earlyRequests = 0;
    uint64_t m_imageHash = 0xCBF29CE484222325ull;  // FNV-1a of the download in progress
    uint64_t m_lastHash = 0;                       // of the last one received whole
    uint64_t m_carriedHash = 0;
    bool m_carriedSet = false;
    uint16_t m_pluggedRevision = 0;
    uint16_t m_carriedRevision = 0;
    uint16_t m_revision = 0;
    uint32_t m_resetsToIgnore = 0;  // of the image in manifestation
};

}  // namespace VM::VHL2::SIM
