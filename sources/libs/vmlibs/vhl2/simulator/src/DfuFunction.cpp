/*
 * Simulates a USB DFU 1.1 device's state machine as seen through the DFU driver's request codes.
 * answer() decodes the code, finishes any manifestation that is due, applies poll-timing and fault
 * checks, and then hands DOWNLOAD, GETSTATUS, GETSTATE and reset to their own steps. Each step
 * returns a tAnswer holding data, an error and what the bus should do next. Downloaded blocks are
 * hashed as they arrive and passed to an optional image sink; install() compares the hash of the
 * last completed image with the carried image's hash to choose the revision reported afterwards.
 * Time comes in as nowMs from the caller, so the same machine runs on a test's clock or the system
 * clock.
 */
#include "vm/vhl2sim/DfuFunction.h"

#include "vm/vhl2/DriverRequests.h"

namespace VM::VHL2::SIM {

namespace {

// DFU 1.1 states and status codes.
constexpr uint8_t appIdle = 0, dfuIdle = 2, dnloadSync = 3, dnBusy = 4, dnloadIdle = 5, manifestSync = 6, manifest = 7,
                  manifestWaitReset = 8, dfuError = 10;
// The status refuse() records when it stalls a request; it stays reported until a fault status
// replaces it or reenumerated() zeroes it.
constexpr uint8_t errStalledPkt = 15;

// An answer with no data. A zero error makes it a success, so done() and stall() are thin wrappers
// over this.
DfuFunction::tAnswer failure(uint32_t error, DfuFunction::eAfter after = DfuFunction::eStay) {
    DfuFunction::tAnswer answer;
    answer.error = error;
    answer.after = after;
    return answer;
}

// A stall shows as the general-failure error and leaves the state machine where it is; refuse() is
// the variant that also enters dfuError.
DfuFunction::tAnswer stall() { return failure(DfuFunction::errorGenFailure); }

// Success with no data; `after` tells the controller whether the unit stays, vanishes or
// re-enumerates.
DfuFunction::tAnswer done(DfuFunction::eAfter after = DfuFunction::eStay) { return failure(0, after); }

// The smaller of the two values, so a fault length can shorten a record but never lengthen it. For
// example, limited(6, 3) is 3 and limited(6, 100) is 6.
uint32_t limited(uint32_t length, uint32_t limit) { return limit < length ? limit : length; }

}  // namespace

// FNV-1a, enough to tell an intact image from a damaged one; fed block by block.
uint64_t DfuFunction::imageHash(const uint8_t* data, size_t length) {
    // An empty input returns the starting value unchanged; discardImage() and the end of
    // download() use that as the empty-image hash.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ data[i]) * 0x100000001B3ull;
    return hash;
}

void DfuFunction::setCarriedImage(const uint8_t* data, size_t length) { setCarriedHash(imageHash(data, length)); }

// m_carriedSet guards install(), so the carried revision can be reported only once a carried hash
// has been set.
void DfuFunction::setCarriedHash(uint64_t hash) {
    m_carriedHash = hash;
    m_carriedSet = true;
}

// The unit starts at the plugged revision; install() moves m_revision to the carried one only when
// the received image matches.
void DfuFunction::setRevisions(uint16_t plugged, uint16_t carried) {
    m_pluggedRevision = plugged;
    m_carriedRevision = carried;
    m_revision = plugged;
}

// DFU mode starts at dfuIdle and normal mode at appIdle. With m_statusDueMs at 0, nowMs <
// m_statusDueMs is false, so the first request after a mode change is never counted as early.
void DfuFunction::setMode(bool dfuMode) {
    m_dfuMode = dfuMode;
    m_state = dfuMode ? dfuIdle : appIdle;
    // A new start: no answer's poll time-out or manifestation time runs on.
    m_statusDueMs = 0;
    m_manifestEndMs = 0;
}

// Resets the running hash and sets m_lastBlock to -1, so the next expected block number works out
// to 0. The sink, if it has a discard callback, drops its partial copy too.
void DfuFunction::discardImage() {
    m_imageHash = imageHash(nullptr, 0);
    m_lastBlock = -1;
    if (m_sink.discard)
        m_sink.discard(m_sink.context);
}

// If the unit is already in dfuError, the earlier error status stays in place, so the first cause
// remains the reported one.
DfuFunction::tAnswer DfuFunction::refuse() {
    if (m_state != dfuError) {
        m_state = dfuError;
        m_errorStatus = errStalledPkt;
    }
    return stall();
}

// The order matters. A due manifestation is finished first so the state below is current; then
// earliness is judged against the last GETSTATUS poll time-out; then come the mode-wide refusals;
// only then the request itself. Example: with m_statusDueMs at 1050, a DOWNLOAD at nowMs 1040
// counts as early, and under strictPollTiming it is refused and the unit enters dfuError.
DfuFunction::tAnswer DfuFunction::answer(uint32_t code, const uint8_t* input, uint32_t inputSize, uint64_t nowMs) {
    const auto request = DfuDriverIoctl(code);
    // GetInfo and Reset are not device requests, so the silence, busy and wait-for-reset rules
    // below never block them. A reset still counts towards early requests.
    const bool deviceRequest = request != DfuDriverIoctl::GetInfo && request != DfuDriverIoctl::Reset;
    const bool tolerant = m_descriptor.bmAttributes & bitManifestationTolerant;
    // Its manifestation time over, a unit that is not tolerant waits for a reset.
    if (m_dfuMode && m_state == manifest && !tolerant && nowMs >= m_manifestEndMs) {
        install();
        m_state = manifestWaitReset;
    }
    // A request, or a reset, before the last answer's bwPollTimeout is over.
    const bool early = m_dfuMode && (deviceRequest || request == DfuDriverIoctl::Reset) && nowMs < m_statusDueMs;
    if (early)
        ++m_earlyRequests;
    if (m_dfuMode && deviceRequest) {
        // With silentWhileManifesting the unit gives a semaphore time-out instead of any answer
        // while it manifests.
        if (m_faults.silentWhileManifesting && manifesting(nowMs))
            return failure(errorSemTimeout);
        if (early && m_faults.strictPollTiming)
            return refuse();
        // Waiting for a reset, the unit answers nothing; while busy only DFU_GETSTATUS.
        if (m_state == manifestWaitReset)
            return stall();
        if (m_state == dnBusy && request != DfuDriverIoctl::GetStatus)
            return refuse();
    }
    switch (request) {
    case DfuDriverIoctl::GetInfo: {
        if (m_faults.getInfoFails)
            return stall();
        tAnswer info;
        // Byte 0 gives the mode (2 in DFU mode, 1 otherwise), followed by the descriptor's
        // attributes and its detach time-out and transfer size in little-endian order.
        info.data[0] = m_dfuMode ? 2 : 1;
        info.data[1] = m_descriptor.bmAttributes;
        writeLittle16(&info.data[2], m_descriptor.wDetachTimeOut);
        writeLittle16(&info.data[4], m_descriptor.wTransferSize);
        info.data[6] = 0;
        // A getInfoLength fault can cut the record short, but it can never make it longer than
        // dfuInfoSize.
        info.length = limited(dfuInfoSize, m_faults.getInfoLength);
        return info;
    }
    case DfuDriverIoctl::Detach:
        // DETACH is only valid in runtime mode; in DFU mode it puts the unit into dfuError.
        if (m_dfuMode)
            return refuse();
        if (m_faults.detachFails)
            return stall();
        // A successful DETACH asks the controller to re-enumerate the unit in DFU mode.
        return done(eReenumerateDfu);
    case DfuDriverIoctl::Download:
        // Outside DFU mode, DOWNLOAD and ABORT stall without touching the state.
        if (!m_dfuMode)
            return stall();
        return download(input, inputSize);
    case DfuDriverIoctl::GetStatus:
        return getStatus(nowMs);
    case DfuDriverIoctl::GetState:
        return getState(nowMs);
    case DfuDriverIoctl::Abort:
        if (!m_dfuMode)
            return stall();
        // ABORT is accepted only from dfuIdle or dnloadIdle; it drops the partial image and
        // returns to dfuIdle.
        if (m_state != dfuIdle && m_state != dnloadIdle)
            return refuse();
        discardImage();
        m_state = dfuIdle;
        return done();
    case DfuDriverIoctl::Reset:
        return reset(nowMs);
    }
    // Codes not handled above are answered with invalid function.
    return failure(errorInvalidFunction);
}

// The input is a header of block number and data length, each little-endian 16 bits, followed by
// the data. Each block is reported to the sink's blockReceived before any check, so refused and
// empty blocks also appear in the recorded numbers.
DfuFunction::tAnswer DfuFunction::download(const uint8_t* input, uint32_t inputSize) {
    // An input that is too short is a parameter error, not a stall, and it leaves the state
    // untouched.
    if (!input || inputSize < dfuDownloadBlockSize)
        return failure(errorInvalidParameter);
    const uint16_t number = readLittle16(input);
    const uint16_t length = readLittle16(input + 2);
    if (m_sink.blockReceived)
        m_sink.blockReceived(m_sink.context, number);

    if (length == 0) {
        // The empty block ends the image; manifestation begins with the next GETSTATUS.
        if (m_state != dnloadIdle)
            return refuse();
        // The finished image's hash is kept for install() and the running hash is reset, so the
        // next download starts a fresh image. m_resetsToIgnore arms the ignoredResets fault for
        // the wait for reset that follows.
        m_lastHash = m_imageHash;
        if (m_sink.complete)
            m_sink.complete(m_sink.context);
        m_imageHash = imageHash(nullptr, 0);
        m_lastBlock = -1;
        m_manifestationEnded = false;
        m_resetsToIgnore = m_faults.ignoredResets;
        m_state = manifestSync;
        return done();
    }
    // With vanishAtBlock the unit drops off the bus at this block, before checking or storing it.
    if (number == m_faults.vanishAtBlock)
        return failure(errorDeviceNotConnected, eVanish);
    // A length beyond the record's data area is refused like any other bad request.
    const uint16_t expected = m_state == dfuIdle ? 0 : uint16_t(m_lastBlock + 1);
    // A block is refused when it arrives outside dfuIdle or dnloadIdle, when it is longer than
    // wTransferSize, or when it is longer than the bytes actually sent after the header. For
    // example, a length of 64 with an inputSize of 50 leaves only 46 data bytes.
    if ((m_state != dfuIdle && m_state != dnloadIdle) || length > m_descriptor.wTransferSize ||
        length > inputSize - 4 || number == m_faults.stallAtBlock ||
        (m_faults.strictBlockSequence && number != expected))
        return refuse();
    // The first block of a download starts a new image, which drops anything left from an earlier
    // attempt.
    if (m_state == dfuIdle)
        discardImage();
    const uint8_t* data = input + 4;
    // The hash runs on across blocks, so the finished value equals imageHash() of all the blocks'
    // data joined together.
    for (uint32_t i = 0; i < length; ++i)
        m_imageHash = (m_imageHash ^ data[i]) * 0x100000001B3ull;
    if (m_sink.append)
        m_sink.append(m_sink.context, data, length);
    m_lastBlock = number;
    // Each block costs busyPollsPerBlock GETSTATUS answers in dnBusy before the unit reaches
    // dnloadIdle.
    m_busyLeft = m_timing.busyPollsPerBlock;
    m_state = dnloadSync;
    return done();
}

// Advances the state as the poll reports it. dnloadSync and dnBusy use up the busy count;
// manifestSync starts or ends manifestation; other states answer unchanged. The record holds the
// status, a 24-bit little-endian poll time-out and a state. m_statusDueMs is set from that
// time-out, and answer() judges early requests against it.
DfuFunction::tAnswer DfuFunction::getStatus(uint64_t nowMs) {
    uint32_t pollTimeout = 0;
    uint8_t status = 0;
    eAfter after = eStay;
    uint32_t awayMs = 0;
    const bool tolerant = m_descriptor.bmAttributes & bitManifestationTolerant;
    uint8_t answeredState = 0;

    switch (m_state) {
    case dnloadSync:
    case dnBusy:
        // A badStatusAtBlock fault turns the poll for that block into dfuError with the fault's
        // status.
        if (m_lastBlock == m_faults.badStatusAtBlock) {
            m_state = dfuError;
            m_errorStatus = m_faults.badStatus;
        } else if (m_lastBlock == m_faults.syncAtBlock) {
            m_state = dnloadSync;
        } else if (m_faults.stuckBusy || m_busyLeft > 0) {
            if (m_busyLeft > 0)
                --m_busyLeft;
            m_state = dnBusy;
            pollTimeout = m_timing.pollTimeoutMs;
        } else {
            m_state = dnloadIdle;
            pollTimeout = m_timing.idlePollTimeoutMs;
        }
        break;
    case manifestSync:
        if (m_faults.manifestationStatus != 0) {
            m_state = dfuError;
            m_errorStatus = m_faults.manifestationStatus;
            break;
        }
        // Set by getState() once a tolerant unit has finished manifesting. This GETSTATUS installs
        // the image and returns the unit to dfuIdle.
        if (m_manifestationEnded) {
            m_state = dfuIdle;
            install();
            break;
        }
        // Both the poll time-out and the end of manifestation come from manifestationMs. For
        // example, 300 at nowMs 1000 ends manifestation at 1300.
        pollTimeout = m_timing.manifestationMs;
        m_manifestEndMs = nowMs + m_timing.manifestationMs;
        // A tolerant unit stays reachable in manifest and needs manifestPolls further GETSTATE
        // answers after its time runs out.
        if (tolerant) {
            m_state = manifest;
            m_manifestLeft = m_timing.manifestPolls;
            break;
        }
        // A unit that is not tolerant reports manifest in this answer, even when its state moves
        // straight on to manifestWaitReset below.
        answeredState = manifest;
        if ((m_descriptor.bmAttributes & bitWillDetach) && !m_faults.waitsForReset) {
            // Leaves the bus and comes back in runtime mode once it has manifested.
            install();
            m_state = manifestWaitReset;
            after = eReenumerateNormal;
            awayMs = m_timing.manifestationMs;
            break;
        }
        // Manifests for its announced time, then waits for a reset.
        m_state = manifest;
        // With manifestationMs at 0 the end time has already been reached, so the image is
        // installed at once.
        if (nowMs >= m_manifestEndMs) {
            install();
            m_state = manifestWaitReset;
        }
        break;
    default:
        break;
    }
    // The status byte is non-zero only in dfuError; every other state reports 0.
    if (m_state == dfuError)
        status = m_errorStatus;
    if (answeredState == 0)
        answeredState = m_state;
    m_statusDueMs = nowMs + pollTimeout;

    tAnswer record;
    record.data[0] = status;
    // Only the low 24 bits of the time-out fit the record.
    record.data[1] = uint8_t(pollTimeout);
    record.data[2] = uint8_t(pollTimeout >> 8);
    record.data[3] = uint8_t(pollTimeout >> 16);
    record.data[4] = answeredState;
    record.length = limited(dfuStatusSize, m_faults.getStatusLength);
    record.after = after;
    record.awayMs = awayMs;
    return record;
}

// For a tolerant unit past its manifestation time, each GETSTATE first uses up one of the
// manifestPolls. Then it returns the unit to manifestSync with m_manifestationEnded set, so the
// next GETSTATUS completes at dfuIdle.
DfuFunction::tAnswer DfuFunction::getState(uint64_t nowMs) {
    if (m_faults.getStateFails)
        return stall();
    if (m_state == manifest && nowMs >= m_manifestEndMs) {
        if (m_manifestLeft > 0) {
            --m_manifestLeft;
        } else {
            m_state = manifestSync;
            m_manifestationEnded = true;
        }
    }
    tAnswer answer;
    answer.data[0] = m_state;
    answer.length = 1;
    return answer;
}

// A reset during manifestation cuts it short: the unit keeps its plugged revision and
// re-enumerates in normal mode, unless ignoresResetWhileManifesting is set. In manifestWaitReset
// the first ignoredResets resets are swallowed. Any other reset re-enumerates into normal mode.
DfuFunction::tAnswer DfuFunction::reset(uint64_t nowMs) {
    if (m_dfuMode && manifesting(nowMs)) {
        if (m_faults.ignoresResetWhileManifesting)
            return done();
        // The write is cut short: what the unit holds is damaged.
        m_manifestEndMs = 0;
        m_revision = m_pluggedRevision;
    } else if (m_dfuMode && m_state == manifestWaitReset && m_resetsToIgnore > 0) {
        --m_resetsToIgnore;
        return done();
    }
    return done(eReenumerateNormal);
}

void DfuFunction::install() {
    // The carried revision is reported only when a carried image was set and the last completed
    // download hashes the same; any other image installs the plugged revision.
    m_revision = m_carriedSet && m_lastHash == m_carriedHash ? m_carriedRevision : m_pluggedRevision;
}

// Gives a fresh start after the unit returns: the mode's idle state, cleared deadlines, no partial
// image and a zero error status. m_lastHash is kept.
void DfuFunction::reenumerated(bool dfuMode) {
    setMode(dfuMode);
    discardImage();
    m_errorStatus = 0;
}

}  // namespace VM::VHL2::SIM
