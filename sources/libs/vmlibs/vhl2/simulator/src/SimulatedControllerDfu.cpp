// The controller's USB DFU 1.1 function behind the maker's DFU driver.

#include "vm/vhl2sim/SimulatedController.h"

#include "vm/vhl2/DriverRequests.h"

namespace VM::VHL2::SIM {

namespace {

// DFU 1.1 states and status codes.
constexpr uint8_t appIdle = 0, dfuIdle = 2, dnloadSync = 3, dnBusy = 4, dnloadIdle = 5,
                  manifestSync = 6, manifest = 7, manifestWaitReset = 8, dfuError = 10;
constexpr uint8_t errStalledPkt = 15;

// FNV-1a, enough to tell an intact image from a damaged one.
uint64_t imageHash(const uint8_t* data, std::size_t length)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < length; ++i)
        hash = (hash ^ data[i]) * 0x100000001B3ull;
    return hash;
}

SimulatedAnswer stall()
{
    return {ERROR_GEN_FAILURE, {}};
}

}  // namespace

void SimulatedController::setDfuBehaviour(const tDfuBehaviour& newBehaviour)
{
    std::lock_guard<std::mutex> guard(lock);
    behaviour = newBehaviour;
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
}

void SimulatedController::setCarriedImage(const uint8_t* data, std::size_t length)
{
    std::lock_guard<std::mutex> guard(lock);
    carriedHash = imageHash(data, length);
    carriedSet = true;
}

void SimulatedController::setClock(Clock* clock)
{
    std::lock_guard<std::mutex> guard(lock);
    timeSource = clock ? clock : &systemClock();
    statusDueMs = 0;
}

uint8_t SimulatedController::dfuState() const
{
    std::lock_guard<std::mutex> guard(lock);
    return state;
}

uint32_t SimulatedController::pollTimingViolations() const
{
    std::lock_guard<std::mutex> guard(lock);
    return earlyStatusRequests;
}

std::vector<uint16_t> SimulatedController::blockNumbers() const
{
    std::lock_guard<std::mutex> guard(lock);
    return receivedBlockNumbers;
}

SimulatedAnswer SimulatedController::refuse()
{
    if (state != dfuError) {
        state = dfuError;
        errorStatus = errStalledPkt;
    }
    return stall();
}

std::vector<uint8_t> SimulatedController::receivedImage() const
{
    std::lock_guard<std::mutex> guard(lock);
    return lastImage;
}

SimulatedAnswer SimulatedController::dfuDriverAnswer(DWORD code, const uint8_t* input,
                                                     DWORD inputSize)
{
    const bool dfuMode = unitMode == eModeDfu;
    const auto request = DfuDriverIoctl(code);
    const bool deviceRequest = request != DfuDriverIoctl::GetInfo && request != DfuDriverIoctl::Reset;
    if (dfuMode && deviceRequest) {
        // Waiting for a reset, the unit answers nothing; while busy only DFU_GETSTATUS.
        if (state == manifestWaitReset)
            return stall();
        if (state == dnBusy && request != DfuDriverIoctl::GetStatus)
            return refuse();
    }
    switch (request) {
    case DfuDriverIoctl::GetInfo: {
        if (dfuFaults.getInfoFails)
            return stall();
        std::vector<uint8_t> info(dfuInfoSize);
        info[0] = dfuMode ? 2 : 1;
        info[1] = dfuDescriptor.bmAttributes;
        writeLittle16(&info[2], dfuDescriptor.wDetachTimeOut);
        writeLittle16(&info[4], dfuDescriptor.wTransferSize);
        info[6] = 0;
        if (dfuFaults.getInfoLength && *dfuFaults.getInfoLength < info.size())
            info.resize(*dfuFaults.getInfoLength);
        return {0, info};
    }
    case DfuDriverIoctl::Detach:
        if (dfuMode)
            return refuse();
        if (dfuFaults.detachFails)
            return stall();
        return reenumerateInto(eModeDfu, {});
    case DfuDriverIoctl::Download:
        if (!dfuMode)
            return stall();
        return dfuDownload(input, inputSize);
    case DfuDriverIoctl::GetStatus:
        return dfuGetStatus();
    case DfuDriverIoctl::GetState:
        return dfuGetState();
    case DfuDriverIoctl::Abort:
        if (!dfuMode)
            return stall();
        if (state != dfuIdle && state != dnloadIdle)
            return refuse();
        image.clear();
        lastBlock = -1;
        state = dfuIdle;
        return {};
    case DfuDriverIoctl::Reset:
        return reenumerateInto(eModeNormal, {});
    }
    return {ERROR_INVALID_FUNCTION, {}};
}

SimulatedAnswer SimulatedController::dfuDownload(const uint8_t* input, DWORD inputSize)
{
    if (!input || inputSize < dfuDownloadBlockSize)
        return {ERROR_INVALID_PARAMETER, {}};
    const uint16_t number = readLittle16(input);
    const uint16_t length = readLittle16(input + 2);
    receivedBlockNumbers.push_back(number);

    if (length == 0) {
        // The empty block ends the image; manifestation begins with the next GETSTATUS.
        if (state != dnloadIdle)
            return refuse();
        lastImage = image;
        image.clear();
        lastBlock = -1;
        manifestationEnded = false;
        state = manifestSync;
        return {};
    }
    if (number == dfuFaults.vanishAtBlock) {
        rememberShown();
        return {ERROR_DEVICE_NOT_CONNECTED, {}, SimulatedAnswer::eVanish};
    }
    // A length beyond the record's data area is refused like any other bad request.
    const uint16_t expected = state == dfuIdle ? 0 : uint16_t(lastBlock + 1);
    if ((state != dfuIdle && state != dnloadIdle) || length > dfuDescriptor.wTransferSize ||
        length > inputSize - 4 || number == dfuFaults.stallAtBlock ||
        (dfuFaults.strictBlockSequence && number != expected))
        return refuse();
    if (state == dfuIdle)
        image.clear();
    image.insert(image.end(), input + 4, input + 4 + length);
    lastBlock = number;
    busyLeft = behaviour.busyPollsPerBlock;
    state = dnloadSync;
    return {};
}

SimulatedAnswer SimulatedController::dfuGetStatus()
{
    const uint64_t now = timeSource->nowMs();
    if (now < statusDueMs) {
        ++earlyStatusRequests;
        if (dfuFaults.strictPollTiming)
            return refuse();
    }
    uint32_t pollTimeout = 0;
    uint8_t status = 0;
    SimulatedAnswer::eAfter after = SimulatedAnswer::eStay;
    const bool tolerant = dfuDescriptor.bmAttributes & bitManifestationTolerant;
    uint8_t answeredState = 0;

    switch (state) {
    case dnloadSync:
    case dnBusy:
        if (lastBlock == dfuFaults.badStatusAtBlock) {
            state = dfuError;
            errorStatus = dfuFaults.badStatus;
        } else if (lastBlock == dfuFaults.syncAtBlock) {
            state = dnloadSync;
        } else if (dfuFaults.stuckBusy || busyLeft > 0) {
            if (busyLeft > 0)
                --busyLeft;
            state = dnBusy;
            pollTimeout = behaviour.pollTimeoutMs;
        } else {
            state = dnloadIdle;
        }
        break;
    case manifestSync:
        if (dfuFaults.manifestationStatus != 0) {
            state = dfuError;
            errorStatus = dfuFaults.manifestationStatus;
            break;
        }
        if (manifestationEnded) {
            state = dfuIdle;
            install();
            break;
        }
        pollTimeout = behaviour.pollTimeoutMs;
        if (tolerant) {
            state = manifest;
            manifestLeft = behaviour.manifestPolls;
            break;
        }
        // Reports dfuMANIFEST and cannot be asked again before it ends: it ends at once.
        answeredState = manifest;
        install();
        state = manifestWaitReset;
        if (dfuDescriptor.bmAttributes & bitWillDetach)
            after = SimulatedAnswer::eReenumerate;
        break;
    default:
        break;
    }
    if (state == dfuError)
        status = errorStatus;
    if (answeredState == 0)
        answeredState = state;
    statusDueMs = now + pollTimeout;

    std::vector<uint8_t> record(dfuStatusSize);
    record[0] = status;
    record[1] = uint8_t(pollTimeout);
    record[2] = uint8_t(pollTimeout >> 8);
    record[3] = uint8_t(pollTimeout >> 16);
    record[4] = answeredState;
    if (dfuFaults.getStatusLength && *dfuFaults.getStatusLength < record.size())
        record.resize(*dfuFaults.getStatusLength);
    if (after == SimulatedAnswer::eReenumerate)
        return reenumerateInto(eModeNormal, {0, record});
    return {0, record};
}

SimulatedAnswer SimulatedController::dfuGetState()
{
    if (dfuFaults.getStateFails)
        return stall();
    if (state == manifest) {
        if (manifestLeft > 0) {
            --manifestLeft;
        } else {
            state = manifestSync;
            manifestationEnded = true;
        }
    }
    return {0, {state}};
}

void SimulatedController::install()
{
    if (carriedSet && imageHash(lastImage.data(), lastImage.size()) == carriedHash)
        installedRevision = carriedImageRevision;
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
    state = mode == eModeDfu ? dfuIdle : appIdle;
    image.clear();
    lastBlock = -1;
    errorStatus = 0;
    statusDueMs = 0;
    if (mode == eModeNormal)
        unitIdentity.bcdDevice = installedRevision;
    if (!dfuFaults.returnSerial.empty())
        unitIdentity.serialNumber = dfuFaults.returnSerial;
    answer.after = SimulatedAnswer::eReenumerate;
    return answer;
}

}  // namespace VM::VHL2::SIM
