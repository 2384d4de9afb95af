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

uint8_t SimulatedController::dfuState() const
{
    std::lock_guard<std::mutex> guard(lock);
    return state;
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
    switch (DfuDriverIoctl(code)) {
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
        if (dfuMode || dfuFaults.detachFails)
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
        if (!dfuMode || state == dnBusy || state == manifest)
            return stall();
        image.clear();
        lastBlock = -1;
        errorStatus = 0;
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

    if (length == 0) {
        // The empty block ends the image.
        if (state != dnloadIdle) {
            state = dfuError;
            errorStatus = errStalledPkt;
            return stall();
        }
        finishImage();
        state = behaviour.manifestation == eManifestWaitResetAtOnce ? manifestWaitReset
                                                                    : manifestSync;
        return {};
    }
    if (number == dfuFaults.vanishAtBlock) {
        rememberShown();
        return {ERROR_DEVICE_NOT_CONNECTED, {}, SimulatedAnswer::eVanish};
    }
    // A length beyond the record's data area is refused like any other bad request.
    if ((state != dfuIdle && state != dnloadIdle) || length > dfuDescriptor.wTransferSize ||
        length > inputSize - 4 || number == dfuFaults.stallAtBlock) {
        state = dfuError;
        errorStatus = errStalledPkt;
        return stall();
    }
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
    uint32_t pollTimeout = 0;
    uint8_t status = 0;
    SimulatedAnswer::eAfter after = SimulatedAnswer::eStay;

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
        state = manifest;
        manifestLeft = behaviour.manifestPolls;
        if (behaviour.manifestation == eManifestReenumerates)
            after = SimulatedAnswer::eReenumerate;
        break;
    default:
        break;
    }
    if (state == dfuError)
        status = errorStatus;

    std::vector<uint8_t> record(dfuStatusSize);
    record[0] = status;
    record[1] = uint8_t(pollTimeout);
    record[2] = uint8_t(pollTimeout >> 8);
    record[3] = uint8_t(pollTimeout >> 16);
    record[4] = state;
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
    if (state == manifest && behaviour.manifestation != eManifestReenumerates) {
        if (manifestLeft > 0)
            --manifestLeft;
        else
            state = behaviour.manifestation == eManifestToWaitReset ? manifestWaitReset
                                                                     : dfuIdle;
    }
    return {0, {state}};
}

void SimulatedController::finishImage()
{
    lastImage = image;
    image.clear();
    lastBlock = -1;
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
    if (mode == eModeNormal)
        unitIdentity.bcdDevice = installedRevision;
    if (!dfuFaults.returnSerial.empty())
        unitIdentity.serialNumber = dfuFaults.returnSerial;
    answer.after = SimulatedAnswer::eReenumerate;
    return answer;
}

}  // namespace VM::VHL2::SIM
