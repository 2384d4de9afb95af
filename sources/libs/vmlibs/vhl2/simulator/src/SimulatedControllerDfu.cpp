// The controller's USB DFU 1.1 function behind the maker's DFU driver: the shared state
// machine, with the image it receives kept here and the bus events it asks for.

#include "vm/vhl2sim/SimulatedController.h"

namespace VM::VHL2::SIM {

namespace {

SimulatedAnswer fromFunction(const DfuFunction::tAnswer& answer)
{
    SimulatedAnswer result;
    result.error = answer.error;
    result.data.assign(answer.data, answer.data + answer.length);
    if (answer.after == DfuFunction::eVanish)
        result.after = SimulatedAnswer::eVanish;
    return result;
}

}  // namespace

void SimulatedController::connectImageSink()
{
    DfuFunction::tImageSink sink;
    sink.context = this;
    sink.blockReceived = [](void* self, uint16_t number) {
        static_cast<SimulatedController*>(self)->receivedBlockNumbers.push_back(number);
    };
    sink.append = [](void* self, const uint8_t* data, uint32_t length) {
        auto& image = static_cast<SimulatedController*>(self)->image;
        image.insert(image.end(), data, data + length);
    };
    sink.discard = [](void* self) { static_cast<SimulatedController*>(self)->image.clear(); };
    sink.complete = [](void* self) {
        auto* controller = static_cast<SimulatedController*>(self);
        controller->lastImage.swap(controller->image);
        controller->image.clear();
    };
    dfu.setSink(sink);
}

void SimulatedController::setDfuBehaviour(const tDfuBehaviour& newBehaviour)
{
    std::lock_guard<std::mutex> guard(lock);
    behaviour = newBehaviour;
    dfu.setTiming({behaviour.pollTimeoutMs, behaviour.busyPollsPerBlock, behaviour.manifestPolls});
}

SimulatedController::tDfuBehaviour SimulatedController::dfuBehaviour() const
{
    std::lock_guard<std::mutex> guard(lock);
    return behaviour;
}

void SimulatedController::setDfuFaults(const tDfuFaults& faults)
{
    std::lock_guard<std::mutex> guard(lock);
    dfuFaults = faults;
    DfuFunction::tFaults switches;
    switches.detachFails = faults.detachFails;
    switches.badStatusAtBlock = faults.badStatusAtBlock;
    switches.badStatus = faults.badStatus;
    switches.stallAtBlock = faults.stallAtBlock;
    switches.vanishAtBlock = faults.vanishAtBlock;
    switches.stuckBusy = faults.stuckBusy;
    switches.syncAtBlock = faults.syncAtBlock;
    switches.manifestationStatus = faults.manifestationStatus;
    switches.getStateFails = faults.getStateFails;
    switches.getInfoFails = faults.getInfoFails;
    switches.getInfoLength = faults.getInfoLength.value_or(DfuFunction::noLengthLimit);
    switches.getStatusLength = faults.getStatusLength.value_or(DfuFunction::noLengthLimit);
    switches.strictPollTiming = faults.strictPollTiming;
    switches.strictBlockSequence = faults.strictBlockSequence;
    dfu.setFaults(switches);
}

void SimulatedController::setCarriedImage(const uint8_t* data, std::size_t length)
{
    std::lock_guard<std::mutex> guard(lock);
    dfu.setCarriedImage(data, length);
}

void SimulatedController::setClock(Clock* clock)
{
    std::lock_guard<std::mutex> guard(lock);
    timeSource = clock ? clock : &systemClock();
    dfu.resetPollTiming();
}

uint8_t SimulatedController::dfuState() const
{
    std::lock_guard<std::mutex> guard(lock);
    return dfu.state();
}

uint32_t SimulatedController::pollTimingViolations() const
{
    std::lock_guard<std::mutex> guard(lock);
    return dfu.pollTimingViolations();
}

std::vector<uint16_t> SimulatedController::blockNumbers() const
{
    std::lock_guard<std::mutex> guard(lock);
    return receivedBlockNumbers;
}

std::vector<uint8_t> SimulatedController::receivedImage() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastImage;
}

SimulatedAnswer SimulatedController::dfuDriverAnswer(DWORD code, const uint8_t* input,
                                                     DWORD inputSize)
{
    const DfuFunction::tAnswer answer = dfu.answer(code, input, inputSize, timeSource->nowMs());
    switch (answer.after) {
    case DfuFunction::eVanish:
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

SimulatedController::tShown SimulatedController::shownBeforeLeaving() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastShown;
}

SimulatedAnswer SimulatedController::reenumerateInto(eMode mode, SimulatedAnswer answer)
{
    rememberShown();
    if (dfuFaults.neverReturns) {
        answer.after = SimulatedAnswer::eVanish;
        return answer;
    }
    unitMode = mode;
    dfu.reenumerated(mode == eModeDfu);
    if (mode == eModeNormal && dfu.carriedImageInstalled())
        unitIdentity.bcdDevice = carriedImageRevision;
    if (!dfuFaults.returnSerial.empty())
        unitIdentity.serialNumber = dfuFaults.returnSerial;
    answer.after = SimulatedAnswer::eReenumerate;
    return answer;
}

}  // namespace VM::VHL2::SIM
