// The DFU device's answers as the host parses them: the input is the script of a device
// and its driver (see ScriptedDriver.h). The host opens the device (device descriptor,
// DFU information), writes an image block by block through GETSTATUS polls, follows the
// manifestation through GETSTATE and GETSTATUS, makes a control transfer, detaches and
// looks for the unit again, and reads a string descriptor. Whatever
// the answers, it must stay inside its buffers, end, and never report a write it did not
// make: a download reported as done wrote the whole image, in order, ended by the empty
// block.

#include "ScriptedDriver.h"

#include "vm/vhl2/Clock.h"
#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/DriverRequests.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace VM::VHL2;

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Sleeps only move the clock on.
class StepClock : public Clock {
public:
    uint64_t nowMs() override { return m_now; }
    void sleepMs(uint32_t ms) override { m_now += ms; }

private:
    uint64_t m_now = 0;
};

bool isWellFormedUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80                ? 0
                              : b >= 0xC2 && b < 0xE0 ? 1
                              : b >= 0xE0 && b < 0xF0 ? 2
                              : b >= 0xF0 && b < 0xF5 ? 3
                                                      : 4;
        if (n == 4 || text.size() - i < n + 1)
            return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n + 1;
    }
    return true;
}

void downloadImage(DFUDevice& device, FuzzBackEnd::ScriptedDriver& driver) {
    // Up to three blocks and a remainder of a recognisable image.
    const std::size_t length = driver.next() % 4 * device.wTransferSize + driver.next() % 8;
    std::vector<uint8_t> image(length);
    for (std::size_t i = 0; i < length; ++i)
        image[i] = uint8_t(i * 7 + 1);

    DFUStatus status;
    const bool done = device.download(image.data(), uint32_t(image.size()), status);
    // A failure may keep status 0: an unexpected state ends a block with the answer as is.
    if (done) {
        check(status.bStatus == eDfuStatusOk);
        check(driver.written() == image);
        check(driver.blocksInSequence());
        check(driver.endBlockSent());
    }
}

// A device-to-host control transfer: the answer is counted, never more than asked for.
void controlIn(DFUDevice& device, FuzzBackEnd::ScriptedDriver& driver) {
    std::vector<uint8_t> data(driver.next() % 64 + 1);
    USBControlRequest request;
    request.bmRequestType = 0xC0;
    request.bRequest = driver.next();
    request.wLength = uint16_t(data.size());
    request.data = data.data();
    if (device.controlTransfer(request) == 0)
        check(request.transferred <= request.wLength);
}

void readString(FuzzBackEnd::ScriptedDriver& driver) {
    std::array<uint8_t, stringDescriptorBufferSize> answer{};
    for (uint8_t& byte : answer)
        byte = driver.next();
    const std::size_t returned = driver.next() | driver.next() << 8;
    const std::string text = stringDescriptorText(answer.data(), returned);
    check(isWellFormedUtf8(text));
    check(text.size() <= 3 * (stringDescriptorBufferSize - 2) / 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBackEnd::ScriptedDriver& driver = FuzzBackEnd::scriptedDriver();
    driver.load(data, size);
    StepClock clock;
    {
        DFUDevice device;
        device.setClock(&clock);
        if (device.openIfDfu(USBDeviceOSHandle{L"\\\\?\\usb#vid_1234&pid_5678#scripted"})) {
            DFUStatus status;
            device.getStatus(status);
            downloadImage(device, driver);
            device.abort();
            device.leaveDfuMode();
            controlIn(device, driver);
            // Back to runtime mode and in again: no unit is ever found on this host.
            device.detach();
            check(!device.reconnectInDfuMode() || device.isOpen());
        }
    }
    readString(driver);
    return 0;
}
