/*
 * Turns a scenario name into a configured simulated controller and changes that unit between steps
 * of a console update. problemWith checks a name against the entry table and against the image's
 * block count. arrange plugs in a unit with the identity, DFU timing, received-image expectation
 * and faults the name calls for. It also records two flags that onStep acts on when the road
 * reaches the boot-failed view or DFU mode. detachRefused and receivedCarriedImage read the unit
 * back and answer false while no unit is plugged in.
 */
#include "SimulatedScenario.h"

#include "FirmwareImage.h"

#include "vm/vhl2/DriverRequests.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace VM {

namespace {

using VHL2::SIM::SimulatedController;

// Used when "block-fails" is given without "=K".
constexpr int32_t defaultFailingBlock = 10;
constexpr uint32_t longManifestationMs = 60 * 1000;  // the scenario's minute

// "block-fails" or "block-fails=K": the block number; -1 for any other name.
int32_t failingBlock(const std::string& name) {
    // The prefix compare covers "block-fails=" with its equals sign. The size check rejects that
    // prefix with nothing after it.
    const std::string base = "block-fails";
    if (name == base)
        return defaultFailingBlock;
    if (name.compare(0, base.size() + 1, base + "=") != 0 || name.size() == base.size() + 1)
        return -1;
    const std::string digits = name.substr(base.size() + 1);
    // At most five digits keeps atoi within range (99999 at most). For example, "block-fails=007"
    // gives 7 and "block-fails=12a" gives -1.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 5)
        return -1;
    return std::atoi(digits.c_str());
}

}  // namespace

const std::vector<SimulatedScenario::tEntry>& SimulatedScenario::entries() {
    static const std::vector<tEntry> all = {
        {"success", "the image is written and the controller comes back with 0.2.0"},
        {"no-controller", "no controller is plugged in"},
        {"detach-fails", "the controller refuses DFU_DETACH"},
        {"detach-fails-once", "the controller refuses DFU_DETACH, is power-cycled in the boot-failed view and takes "
                              "it on RETRY"},
        {"no-dfu-return", "after DFU_DETACH the controller does not come back in DFU mode"},
        {"block-fails", "the controller reports an error after block K (block-fails=K, default 10)"},
        {"not-back", "after the update the controller does not come back"},
        {"old-revision", "the controller comes back with its old revision"},
        {"long-manifestation", "after the last block the controller manifests for a minute, answering nothing "
                               "meanwhile"},
        {"up-to-date", "the controller already runs the carried revision 0.2.0"},
    };
    return all;
}

SimulatedScenario::SimulatedScenario(VHL2::SIM::SimulatedDrivers& drivers) : drivers(drivers) {}

std::string SimulatedScenario::problemWith(const std::string& name) {
    const int32_t block = failingBlock(name);
    // Only a block the image has can fail.
    const uint32_t transferSize = SimulatedController::tDfuDescriptor().wTransferSize;
    // Ceiling division, so a partial last block counts. For example, 10000 bytes in 4096-byte
    // transfers makes 3 blocks, numbered 0 to 2.
    const uint32_t blocks = (firmwareImageSize + transferSize - 1) / transferSize;
    // Checked before the name lookup, so an out-of-range K gets the range message rather than
    // "unknown scenario".
    if (block >= 0 && uint32_t(block) >= blocks)
        return "\"" + name + "\": the image has blocks 0 to " + std::to_string(blocks - 1);
    const bool listed =
        std::any_of(entries().begin(), entries().end(), [&](const tEntry& entry) { return name == entry.name; });
    // A parsed block number counts as known even though "block-fails=K" is not itself an entry.
    if (!listed && block < 0)
        return "unknown scenario \"" + name + "\"";
    return {};
}

bool SimulatedScenario::arrange(const std::string& name, bool instantReenumeration) {
    if (!problemWith(name).empty())
        return false;
    const int32_t block = failingBlock(name);
    // Nothing is plugged in; unit stays null, so controller() returns null and
    // receivedCarriedImage answers false.
    if (name == "no-controller")
        return true;

    SimulatedController::tIdentity identity = SimulatedController::defaultIdentity();
    // The unit reports the carried revision from the start.
    if (name == "up-to-date")
        identity.bcdDevice = SimulatedController::carriedImageRevision;
    unit = &drivers.plugIn(identity);
    SimulatedController::tDfuBehaviour behaviour = unit->dfuBehaviour();
    // Only the re-enumeration delay and manifestation time change; the rest of the unit's default
    // DFU behaviour stays.
    if (instantReenumeration)
        behaviour.reenumerationDelayMs = 0;
    const bool longManifestation = name == "long-manifestation";
    if (longManifestation)
        behaviour.manifestationMs = longManifestationMs;
    unit->setDfuBehaviour(behaviour);

    if (name == "old-revision") {
        // It expects other firmware than ours, so what it receives leaves its revision.
        std::vector<uint8_t> other(firmwareImageData(), firmwareImageData() + firmwareImageSize);
        // Requires a non-empty image, since front() is read. One flipped byte is enough for the
        // expected image to differ from ours.
        other.front() ^= 0xFF;
        unit->setCarriedImage(other.data(), other.size());
    } else {
        unit->setCarriedImage(firmwareImageData(), firmwareImageSize);
    }

    SimulatedController::tDfuFaults faults;
    faults.detachFails = name == "detach-fails" || name == "detach-fails-once";
    faults.neverReturns = name == "no-dfu-return";
    // -1 for every name without a block number.
    faults.badStatusAtBlock = block;
    // Every scenario, including the fault sets onStep installs later, keeps strict poll timing and
    // block order.
    faults.strictPollTiming = true;
    faults.strictBlockSequence = true;
    faults.silentWhileManifesting = longManifestation;
    unit->setDfuFaults(faults);
    // These two take effect only in onStep, because they describe changes after a particular step.
    vanishAfterDfuEntered = name == "not-back";
    powerCycledAfterRefusal = name == "detach-fails-once";
    return true;
}

void SimulatedScenario::onStep(ConsoleUpdate::eStep step) {
    // One-shot: the flag is cleared, so a second boot-failed view leaves the unit alone. The new
    // fault set drops detachFails, and the unplug and replug stand for the power cycle.
    if (step == ConsoleUpdate::eBootFailedView && powerCycledAfterRefusal) {
        powerCycledAfterRefusal = false;
        SimulatedController::tDfuFaults faults;
        faults.strictPollTiming = true;
        faults.strictBlockSequence = true;
        unit->setDfuFaults(faults);
        drivers.unplug(*unit);
        drivers.replug(*unit);
    }
    // Replaces the faults wholesale, so from here on only neverReturns and the two strictness
    // settings apply.
    if (step == ConsoleUpdate::eInDfuMode && vanishAfterDfuEntered) {
        // Set before the worker starts: the reset after the download is the last the unit does.
        SimulatedController::tDfuFaults faults;
        faults.neverReturns = true;
        faults.strictPollTiming = true;
        faults.strictBlockSequence = true;
        unit->setDfuFaults(faults);
    }
}

bool SimulatedScenario::detachRefused() const {
    // A refused DETACH leaves the unit in normal mode. In any other mode, or with no unit, the
    // answer is false even if DETACH requests were logged.
    if (!unit || unit->mode() != SimulatedController::eModeNormal)
        return false;
    const auto requests = unit->requests();
    return std::any_of(requests.begin(), requests.end(), [](const SimulatedController::tRequest& request) {
        return request.code == DWORD(VHL2::DfuDriverIoctl::Detach);
    });
}

bool SimulatedScenario::receivedCarriedImage() const {
    if (!unit)
        return false;
    const std::vector<uint8_t> received = unit->receivedImage();
    // The size is compared first, so std::equal never reads past the end of the carried image.
    return received.size() == firmwareImageSize && std::equal(received.begin(), received.end(), firmwareImageData());
}

}  // namespace VM
