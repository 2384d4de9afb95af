#pragma once
// One controller of the maker as its two drivers present it: identity, descriptors,
// driver information, control transfers and DFU information, with switches for the
// faults a real unit or driver shows.

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace VM::VHL2::SIM {

struct SimulatedAnswer {
    DWORD error = 0;  // a Windows error code
    std::vector<uint8_t> data;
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

    // The DFU functional descriptor as GetInfo reports it.
    struct tDfuDescriptor {
        uint8_t bmAttributes = 0x05;  // can download, manifestation tolerant
        uint16_t wDetachTimeOut = 1000;
        uint16_t wTransferSize = 4096;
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

    explicit SimulatedController(tIdentity identity);

    const tIdentity& identity() const { return unitIdentity; }
    uint16_t currentProductId() const;

    // Mode, faults and descriptor are set between requests.
    eMode mode() const;
    void setMode(eMode mode);
    tFaults faults() const;
    void setFaults(const tFaults& faults);
    void setDfuDescriptor(const tDfuDescriptor& descriptor);

    // Every driver request received, in order.
    std::vector<tRequest> requests() const;
    void clearRequests();

    // The answer of the driver behind `face` to one request.
    SimulatedAnswer answer(eInterface face, DWORD code, const uint8_t* input, DWORD inputSize,
                           DWORD outputSize);
    // HID attribute and string queries; false when the query fails.
    bool hidAttributes(uint16_t& vendorId, uint16_t& productId, uint16_t& version) const;
    bool hidString(eHidString which, std::wstring& text) const;

private:
    SimulatedAnswer usbDriverAnswer(DWORD code, const uint8_t* input, DWORD inputSize);
    SimulatedAnswer dfuDriverAnswer(DWORD code);
    std::vector<uint8_t> deviceDescriptor() const;
    std::optional<std::vector<uint8_t>> stringDescriptor(uint8_t index) const;
    SimulatedAnswer controlTransfer(const uint8_t* input, DWORD inputSize);

    const tIdentity unitIdentity;
    mutable std::mutex lock;
    eMode unitMode = eModeNormal;
    tFaults unitFaults;
    tDfuDescriptor dfuDescriptor;
    std::vector<tRequest> received;
    std::vector<uint8_t> loopback;  // the last vendor OUT payload, read back by vendor IN
};

}  // namespace VM::VHL2::SIM
