/*
 * Checks each request's shape against its code and ends the run on a host fault, then spends
 * script bytes: one verdict byte, where 0xF0 and above picks an error, and, when there is an
 * output buffer, a count byte followed by that many data bytes. A download that succeeds is parsed
 * into the written image, which also records the block numbering and the empty end block. The one
 * process-wide driver keeps its state from request to request, so load must reset it before each
 * input.
 */
#include "ScriptedDriver.h"

#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/DriverRequests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace FuzzBackEnd {

namespace {

using VM::VHL2::DfuDriverIoctl;
using VM::VHL2::UsbDriverIoctl;

// Errors a device request meets in practice: general failure, cancelled, timed out,
// device gone.
constexpr std::uint32_t kErrors[] = {31, 995, 1460, 1167};
// This is also the last entry of kErrors. answer returns it once the script is spent, before
// reading any verdict.
constexpr std::uint32_t kDeviceGone = 1167;

// Aborting makes the fuzzer report the offending request as a finding.
void hostFault(bool fault) {
    if (fault)
        std::abort();
}

}  // namespace

ScriptedDriver& scriptedDriver() {
    static ScriptedDriver driver;
    return driver;
}

// Assigning a fresh driver clears the position, the written image, the block counter and both
// flags before the new bytes are taken.
void ScriptedDriver::load(const std::uint8_t* data, std::size_t size) {
    *this = ScriptedDriver();
    m_data = data;
    m_size = size;
}

// Past the end this yields 0. So a count byte near the end is padded with zeros: a count of 5 with
// 2 bytes left gives those 2, then 3 zeros.
std::uint8_t ScriptedDriver::next() { return m_at < m_size ? m_data[m_at++] : 0; }

// The block starts with a little-endian 16-bit number and a 16-bit length, and its data begins at
// offset 4.
void ScriptedDriver::download(const std::uint8_t* input, std::uint32_t inputSize) {
    hostFault(inputSize != sizeof(VM::VHL2::DFUDownloadBlock));
    const std::uint16_t number = VM::VHL2::readLittle16(input);
    const std::uint16_t length = VM::VHL2::readLittle16(input + 2);
    hostFault(length > sizeof(VM::VHL2::DFUDownloadBlock::data));
    hostFault(m_endBlock);  // nothing follows the empty block
    if (length == 0) {
        m_endBlock = true;
        return;
    }
    // Block numbers are expected from 0, and once one misses, the flag stays false. The counter
    // rises even on a miss: numbers 0, 2, 2 fail at the second block, even though the third
    // matches.
    m_inSequence = m_inSequence && number == m_nextBlock;
    ++m_nextBlock;
    m_written.insert(m_written.end(), input + 4, input + 4 + length);
}

// bytesReturned is zeroed first, so every error answer reports no bytes.
std::uint32_t ScriptedDriver::answer(std::uint32_t code, const void* input, std::uint32_t inputSize, void* output,
                                     std::uint32_t outputSize, std::uint32_t* bytesReturned) {
    if (bytesReturned)
        *bytesReturned = 0;
    hostFault(inputSize != 0 && !input);
    hostFault(outputSize != 0 && !output);
    switch (code) {
    case std::uint32_t(DfuDriverIoctl::GetInfo):
    case std::uint32_t(DfuDriverIoctl::GetStatus):
    case std::uint32_t(DfuDriverIoctl::GetState):
    case std::uint32_t(UsbDriverIoctl::GetDescriptor):
    case std::uint32_t(UsbDriverIoctl::GetDriverInfo):
        hostFault(outputSize == 0);
        break;
    case std::uint32_t(DfuDriverIoctl::Detach):
    case std::uint32_t(DfuDriverIoctl::Abort):
    case std::uint32_t(DfuDriverIoctl::Reset):
        hostFault(inputSize != 0 || outputSize != 0);
        break;
    case std::uint32_t(DfuDriverIoctl::Download):
        hostFault(outputSize != 0);
        break;
    case std::uint32_t(UsbDriverIoctl::ControlTransfer):
        hostFault(inputSize < VM::VHL2::controlHeaderSize);
        break;
    default:
        hostFault(true);
    }

    if (exhausted())
        return kDeviceGone;
    const std::uint8_t verdict = next();
    // A verdict from 0xF0 to 0xFF fails without touching the output: 0xF5 is 245, and 245 % 4 is
    // 1, which gives 995. A failed download adds nothing to the image.
    if (verdict >= 0xF0)
        return kErrors[verdict % 4];
    if (code == std::uint32_t(DfuDriverIoctl::Download))
        download(static_cast<const std::uint8_t*>(input), inputSize);
    if (outputSize == 0)
        return 0;

    // The driver fills up to the buffer, and says how much.
    const std::uint32_t count = std::min<std::uint32_t>(next(), outputSize);
    // count is the next byte capped at the buffer's size: 200 with an 18-byte buffer gives 18.
    auto* out = static_cast<std::uint8_t*>(output);
    for (std::uint32_t i = 0; i < count; ++i)
        out[i] = next();
    if (bytesReturned)
        *bytesReturned = count;
    return 0;
}

}  // namespace FuzzBackEnd
