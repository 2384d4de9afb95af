// How much time the host adds to what the device asks for: the whole download against
// the simulated controller, which answers every block with dfuDNBUSY and a poll time-out
// of T ms. Prints the measured time divided by blocks x T (1.00 would add nothing).

#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceGuids.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using namespace VM::VHL2;
using SIM::SimulatedController;

constexpr uint32_t imageLength = 393216;
constexpr uint16_t transferSize = 4096;
constexpr int rounds = 5;

double downloadSeconds(SIM::SimulatedDrivers& drivers, SimulatedController& unit,
                       const std::vector<uint8_t>& image)
{
    unit.setMode(SimulatedController::eModeDfu);
    drivers.replug(unit);
    const auto paths = drivers.interfacePaths(dfuDriverInterfaceGuid);
    DFUDevice device;
    if (paths.empty() || !device.openIfDfu(USBDeviceOSHandle{paths.front()}))
        return -1;
    // The blocks as download sends them; its manifestation waits are not the host's.
    DFUStatus status;
    DFUDownloadBlock block;
    block.length = transferSize;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t offset = 0; offset < image.size(); offset += transferSize) {
        block.blockNumber = uint16_t(offset / transferSize);
        std::memcpy(block.data, image.data() + offset, transferSize);
        if (!device.downloadBlock(block, status))
            return -1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

// What the platform charges for the event handling of one overlapped request (the reset
// before it and the signal at its completion), a floor under the host's share.
double eventMicrosecondsPerRequest()
{
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    constexpr int count = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        ResetEvent(event);
        SetEvent(event);
    }
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    CloseHandle(event);
    return elapsed.count() / count;
}

}  // namespace

int main()
{
    SIM::SimulatedDrivers drivers;
    SimulatedController& unit = drivers.plugIn();
    setDeviceDriverApi(&drivers);
    unit.setDfuDescriptor({0x05, 1000, transferSize});
    const std::vector<uint8_t> image(imageLength, 0x5A);
    const uint32_t blocks = imageLength / transferSize;

    std::printf("DFU download of %u bytes in %u blocks of %u\n", imageLength, blocks,
                unsigned(transferSize));
    std::printf("%8s %10s %12s %8s %16s\n", "T (ms)", "asked (s)", "measured (s)", "ratio",
                "host ms/block");
    for (const uint32_t pollMs : {0u, 10u}) {
        SimulatedController::tDfuBehaviour behaviour;
        behaviour.pollTimeoutMs = pollMs;
        behaviour.busyPollsPerBlock = 1;
        behaviour.reenumerationDelayMs = 0;
        unit.setDfuBehaviour(behaviour);
        const double asked = blocks * pollMs / 1000.0;
        for (int round = 0; round < rounds; ++round) {
            const double measured = downloadSeconds(drivers, unit, image);
            if (measured < 0) {
                std::printf("download failed\n");
                setDeviceDriverApi(nullptr);
                return 1;
            }
            const double added = (measured - asked) * 1000.0 / blocks;
            if (pollMs == 0)
                std::printf("%8u %10.3f %12.3f %8s %16.3f\n", pollMs, asked, measured, "-", added);
            else
                std::printf("%8u %10.3f %12.3f %8.3f %16.3f\n", pollMs, asked, measured,
                            measured / asked, added);
        }
    }
    const double eventUs = eventMicrosecondsPerRequest();
    std::printf("event reset and signal per request: %.1f us, %.3f ms per block of 3 requests\n",
                eventUs, 3 * eventUs / 1000.0);
    setDeviceDriverApi(nullptr);
    return 0;
}
