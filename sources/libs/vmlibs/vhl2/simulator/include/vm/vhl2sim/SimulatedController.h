#pragma once
// One controller of the maker as its two drivers present it: identity, descriptors,
// driver information, control transfers and a USB DFU 1.1 function (runtime and DFU
// mode, download and manifestation), with switches for the faults a real unit or driver
// shows. The DFU function follows the state table of DFU 1.1: a request that its state
// does not allow is stalled and leaves the unit in dfuERROR, which only DFU_CLRSTATUS (no
// driver request sends it) or a USB reset leaves.

#include "vm/vhl2/Clock.h"
#include "vm/vhl2sim/DfuFunction.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VM::VHL2::SIM {

struct SimulatedAnswer {
    // What the unit does on the bus after answering.
    enum eAfter { eStay, eReenumerate, eVanish };

    DWORD error = 0;  // a Windows error code
    std::vector<uint8_t> data;
    eAfter after = eStay;
    uint32_t awayMs = 0;  // after eReenumerate: this long away on top of the usual delay
};

class SimulatedController {
public:
    // Normal (runtime) mode shows the normal-mode product id; DFU mode that id | 2.
    enum eMode { eModeNormal, eModeDfu };
    // Which driver interface a handle was opened on.
    enum eInterface { eInterfaceDfuDriver, eInterfaceUsbDevice, eInterfaceHid };
    enum eHidString : uint32_t { eHidManufacturer = 1, eHidProduct = 2, eHidSerialNumber = 4 };

    struct tIdentity {
        uint16_t vendorId;
        uint16_t productId;  // normal mode; low four bits 0
        uint16_t bcdDevice;
        std::string manufacturer;
        std::string product;
        std::string serialNumber;
    };

    // The DFU functional descriptor as GetInfo reports it; see DfuFunction.
    using tDfuDescriptor = DfuFunction::tDescriptor;

    // The unit's DFU timing and manifestation.
    struct tDfuBehaviour {
        uint32_t pollTimeoutMs = 0;      // bwPollTimeout of the dfuDNBUSY answers
        uint32_t busyPollsPerBlock = 1;  // dfuDNBUSY answers before dfuDNLOAD-IDLE
        uint32_t manifestPolls = 1;      // a tolerant unit's dfuMANIFEST answers to GetState
        uint32_t manifestationMs = 0;    // announced and taken; see DfuFunction::tTiming
        uint32_t idlePollTimeoutMs = 0;  // bwPollTimeout of the dfuDNLOAD-IDLE answers
        // After DETACH, Reset or a manifestation that re-enumerates, the unit is away for
        // this long on its clock (well under the 5 s the library waits); 0 comes back at once.
        uint32_t reenumerationDelayMs = 500;
    };

    // Faults of the DFU function (see DfuFunction), and of the unit's return to the bus.
    struct tDfuFaults : DfuFunction::tFaults {
        bool neverReturns = false;  // leaves the bus for good on re-enumeration
        std::string returnSerial;   // comes back with this serial number
    };

    struct tFaults {
        // 0 answers at once; otherwise requests are left pending and completed by the
        // simulator's thread after this many milliseconds.
        uint32_t completionDelayMs = 0;
        // A cancelled pending request is not aborted but completes, data and all, when due.
        bool completesDespiteCancel = false;
        // Every driver request fails at once with this error (31, 995, ...).
        DWORD requestError = 0;
        // Raw answers in place of the real ones: a short device descriptor, string
        // descriptors with odd bLength or size, by string index.
        std::optional<std::vector<uint8_t>> deviceDescriptor;
        std::map<uint8_t, std::vector<uint8_t>> stringDescriptors;
        // HID string queries that fail (eHidString bits).
        uint32_t failingHidStrings = 0;
    };

    struct tRequest {
        DWORD code;
        std::vector<uint8_t> input;
        DWORD outputSize;
    };

    static tIdentity defaultIdentity();  // a Q7 in normal mode with a revision below 0.2.0
    // The revision a unit reports after it received the carried image intact.
    static constexpr uint16_t carriedImageRevision = 0x0020;

    explicit SimulatedController(tIdentity identity);

    // The identity it shows now: revision and serial number may change on re-enumeration.
    tIdentity identity() const;
    // How it showed itself just before its last departure from the bus.
    struct tShown {
        tIdentity identity;
        eMode mode;
    };
    tShown shownBeforeLeaving() const;

    // Mode, faults and descriptor are set between requests.
    eMode mode() const;
    void setMode(eMode mode);
    tFaults faults() const;
    void setFaults(const tFaults& faults);
    void setDfuDescriptor(const tDfuDescriptor& descriptor);
    void setDfuBehaviour(const tDfuBehaviour& behaviour);
    tDfuBehaviour dfuBehaviour() const;
    void setDfuFaults(const tDfuFaults& faults);

    // The image that makes the unit report carriedImageRevision: it compares a hash of
    // what it received with this one's. Any other image, or a write cut short by a reset,
    // brings back the revision it was plugged in with.
    void setCarriedImage(const uint8_t* data, std::size_t length);
    // The clock on which poll time-outs and the return to the bus are kept; null puts the
    // system clock back.
    void setClock(Clock* clock);
    Clock& clock() const;
    uint8_t dfuState() const;
    // Requests and resets that came before the previous answer's bwPollTimeout was over.
    uint32_t pollTimingViolations() const;
    // The block number of every DFU_DNLOAD received, in order.
    std::vector<uint16_t> blockNumbers() const;
    // The image of the last completed download, as the unit received it.
    std::vector<uint8_t> receivedImage() const;

    // Every driver request received, in order.
    std::vector<tRequest> requests() const;
    void clearRequests();

    // The answer of the driver behind `face` to one request.
    SimulatedAnswer answer(eInterface face, DWORD code, const uint8_t* input, DWORD inputSize, DWORD outputSize);
    // HID attribute and string queries; false when the query fails.
    bool hidAttributes(uint16_t& vendorId, uint16_t& productId, uint16_t& version) const;
    bool hidString(eHidString which, std::wstring& text) const;

private:
    SimulatedAnswer usbDriverAnswer(DWORD code, const uint8_t* input, DWORD inputSize);
    SimulatedAnswer dfuDriverAnswer(DWORD code, const uint8_t* input, DWORD inputSize);
    // Leaves the bus; comes back in `mode` unless a fault keeps it away.
    SimulatedAnswer reenumerateInto(eMode mode, SimulatedAnswer answer);
    void rememberShown() { m_lastShown = {m_unitIdentity, m_unitMode}; }
    // The product id of the present mode; called with the lock held.
    uint16_t shownProductId() const;
    std::vector<uint8_t> deviceDescriptor() const;
    std::optional<std::vector<uint8_t>> stringDescriptor(uint8_t index) const;
    SimulatedAnswer controlTransfer(const uint8_t* input, DWORD inputSize);
    void connectImageSink();

    tIdentity m_unitIdentity;
    mutable std::mutex m_lock;
    eMode m_unitMode = eModeNormal;
    tFaults m_unitFaults;
    tDfuBehaviour m_behaviour;
    tDfuFaults m_dfuFaults;

    DfuFunction m_dfu;
    Clock* m_timeSource = &systemClock();
    std::vector<uint16_t> m_receivedBlockNumbers;
    std::vector<uint8_t> m_image;      // the download in progress
    std::vector<uint8_t> m_lastImage;  // the last one received whole
    tShown m_lastShown{};
    std::vector<tRequest> m_received;
    std::vector<uint8_t> m_loopback;  // the last vendor OUT payload, read back by vendor IN
};

}  // namespace VM::VHL2::SIM
