#pragma once
// Simulated drivers and a DFUDevice on a clock that does not really sleep; the unit keeps
// its absence on re-enumeration on the same clock. The unit is strict: it stalls a
// request that comes before its poll time-out and a block out of sequence.

#include "vm/vhl2sim/FakeClock.h"
#include "SimulatedDriversFixture.h"

#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/DriverRequests.h"

#include <cstdint>
#include <vector>

namespace VM::VHL2::TEST {

class DfuTest : public SimulatedDriversTest {
protected:
    DfuTest() {
        device.setClock(&clock);
        controller.setClock(&clock);
        setDfuFaults({});
    }

    template <class Change>
    void changeBehaviour(Change change, SIM::SimulatedController* unit = nullptr) {
        SIM::SimulatedController& target = unit ? *unit : controller;
        auto behaviour = target.dfuBehaviour();
        change(behaviour);
        target.setDfuBehaviour(behaviour);
    }
    void setDfuFaults(SIM::SimulatedController::tDfuFaults faults) {
        faults.strictPollTiming = true;
        faults.strictBlockSequence = true;
        controller.setDfuFaults(faults);
    }
    void setDescriptor(uint8_t bmAttributes, uint16_t wTransferSize, uint16_t wDetachTimeOut = 1000) {
        controller.setDfuDescriptor({bmAttributes, wDetachTimeOut, wTransferSize});
    }

    // What the updater waits, after a reset, before it looks for the unit again.
    void waitForTheRestart() { clock.sleepMs(DFUDevice::reconnectWaitMs); }

    // The requests of one DFU driver code the unit received.
    std::vector<SIM::SimulatedController::tRequest> requestsOf(DfuDriverIoctl code) const {
        std::vector<SIM::SimulatedController::tRequest> found;
        for (const auto& request : controller.requests()) {
            if (request.code == DWORD(code))
                found.push_back(request);
        }
        return found;
    }

    SIM::FakeClock clock;
    DFUDevice device;
};

// An image whose bytes depend on their position, so a lost or moved block shows.
inline std::vector<uint8_t> testImage(std::size_t length) {
    std::vector<uint8_t> image(length);
    for (std::size_t i = 0; i < length; ++i)
        image[i] = uint8_t(i * 7 + (i >> 8) * 13 + 1);
    return image;
}

}  // namespace VM::VHL2::TEST
