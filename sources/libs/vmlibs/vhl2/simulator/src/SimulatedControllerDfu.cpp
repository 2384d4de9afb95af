// The controller's USB DFU 1.1 function behind the maker's DFU driver: the shared state
// machine, with the image it receives kept here and the bus events it asks for.

#include "vm/vhl2sim/SimulatedController.h"

namespace VM::VHL2::SIM {

namespace {

// Copies only answer.length bytes of the record. A vanish is carried over here; re-enumeration is
// marked by reenumerateInto(), not by this function.
SimulatedAnswer fromFunction(const DfuFunction::tAnswer& answer) {
    SimulatedAnswer result;
    result.error = answer.error;
    result.data.assign(answer.data, answer.data + answer.length);
    if (answer.after == DfuFunction::eVanish)
        result.after = SimulatedAnswer::eVanish;
    result.awayMs = answer.awayMs;
    return result;
}

}  // namespace

// The callbacks capture nothing and reach the controller only through the context pointer. They
// run inside m_dfu.answer(), and so under the m_lock that answer() holds.
void SimulatedController::connectImageSink() {
    DfuFunction::tImageSink sink;
    sink.context = this;
    sink.blockReceived = [](void* self, uint16_t number) {
        static_cast<SimulatedController*>(self)->m_receivedBlockNumbers.push_back(number);
    };
    sink.append = [](void* self, const uint8_t* data, uint32_t length) {
        auto& image = static_cast<SimulatedController*>(self)->m_image;
        image.insert(image.end(), data, data + length);
    };
    sink.discard = [](void* self) { static_cast<SimulatedController*>(self)->m_image.clear(); };
    sink.complete = [](void* self) {
        // The finished image becomes receivedImage(). Swapping and then clearing leaves the
        // working buffer empty for the next download.
        auto* controller = static_cast<SimulatedController*>(self);
        controller->m_lastImage.swap(controller->m_image);
        controller->m_image.clear();
    };
    m_dfu.setSink(sink);
}

void SimulatedController::setDfuBehaviour(const tDfuBehaviour& newBehaviour) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_behaviour = newBehaviour;
    // The fields are passed in the order the DFU function's timing expects, which is not the order
    // of tDfuBehaviour.
    m_dfu.setTiming({m_behaviour.pollTimeoutMs, m_behaviour.busyPollsPerBlock, m_behaviour.manifestPolls,
                     m_behaviour.manifestationMs, m_behaviour.idlePollTimeoutMs});
}

SimulatedController::tDfuBehaviour SimulatedController::dfuBehaviour() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_behaviour;
}

void SimulatedController::setDfuFaults(const tDfuFaults& faults) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_dfuFaults = faults;
    m_dfu.setFaults(faults);
}

void SimulatedController::setCarriedImage(const uint8_t* data, std::size_t length) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_dfu.setCarriedImage(data, length);
}

void SimulatedController::setClock(Clock* clock) {
    std::lock_guard<std::mutex> guard(m_lock);
    // A null clock brings back the system clock.
    m_timeSource = clock ? clock : &systemClock();
    m_dfu.resetPollTiming();
}

Clock& SimulatedController::clock() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return *m_timeSource;
}

uint8_t SimulatedController::dfuState() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dfu.state();
}

uint32_t SimulatedController::pollTimingViolations() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dfu.pollTimingViolations();
}

std::vector<uint16_t> SimulatedController::blockNumbers() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_receivedBlockNumbers;
}

std::vector<uint8_t> SimulatedController::receivedImage() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastImage;
}

SimulatedAnswer SimulatedController::dfuDriverAnswer(DWORD code, const uint8_t* input, DWORD inputSize) {
    // The unit's current clock supplies nowMs, so a test clock drives poll time-outs and
    // manifestation.
    const DfuFunction::tAnswer answer = m_dfu.answer(code, input, inputSize, m_timeSource->nowMs());
    switch (answer.after) {
    case DfuFunction::eVanish:
        // Records what the unit showed; the drivers read it through shownBeforeLeaving() to
        // announce those interfaces as removed.
        rememberShown();
        break;
    case DfuFunction::eReenumerateNormal:
        return reenumerateInto(eModeNormal, fromFunction(answer));
    case DfuFunction::eReenumerateDfu:
        return reenumerateInto(eModeDfu, fromFunction(answer));
    case DfuFunction::eStay:
        break;
    }
    return fromFunction(answer);
}

SimulatedController::tShown SimulatedController::shownBeforeLeaving() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastShown;
}

// The unit's view is remembered first, because the mode and revision change below and the
// interface paths follow them. Under neverReturns the re-enumeration becomes a vanish, and mode
// and DFU state are left as they were. Back in normal mode, bcdDevice takes the revision install()
// chose; a returnSerial fault also replaces the serial number.
SimulatedAnswer SimulatedController::reenumerateInto(eMode mode, SimulatedAnswer answer) {
    rememberShown();
    if (m_dfuFaults.neverReturns) {
        answer.after = SimulatedAnswer::eVanish;
        return answer;
    }
    m_unitMode = mode;
    m_dfu.reenumerated(mode == eModeDfu);
    if (mode == eModeNormal)
        m_unitIdentity.bcdDevice = m_dfu.revision();
    if (!m_dfuFaults.returnSerial.empty())
        m_unitIdentity.serialNumber = m_dfuFaults.returnSerial;
    answer.after = SimulatedAnswer::eReenumerate;
    return answer;
}

}  // namespace VM::VHL2::SIM
