// How much time the host adds to what the device asks for: the blocks of a whole download
// against the simulated controller, which answers every block once with dfuDNBUSY and a
// poll time-out of T ms. Prints the measured time divided by blocks x T (1.00 would add
// nothing), split into its parts: the host's sleeps, its driver requests, and the rest.

#include "vm/vhl2/Clock.h"
#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceGuids.h"
#include "vm/vhl2sim/SimulatedDrivers.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace VM::VHL2;
using SIM::SimulatedController;
using tSteady = std::chrono::steady_clock;

// 393216 bytes in blocks of transferSize (4096) make 96 blocks, the divisor of every per-block
// figure in main. The loop in timeBlocks copies whole blocks, so this length has to stay a
// multiple of transferSize.
constexpr uint32_t imageLength = 393216;
constexpr uint16_t transferSize = 4096;
// Each poll time-out is measured this many times, and each round prints its own row, so the spread
// between runs is visible.
constexpr int rounds = 5;

// Elapsed steady-clock time as fractional seconds. The clock is monotonic, so the sums below never
// go negative.
double secondsSince(tSteady::time_point start) { return std::chrono::duration<double>(tSteady::now() - start).count(); }

// The system clock, adding up the real time its sleeps take.
class TimedClock final : public Clock {
public:
    // Everything is handed to the system clock; only sleepMs adds timing.
    uint64_t nowMs() override { return systemClock().nowMs(); }
    // The whole delegated sleep is timed, so slept includes any oversleep beyond ms. That extra is
    // what the sleeps' share of the ratio shows above 1.
    void sleepMs(uint32_t ms) override {
        const auto start = tSteady::now();
        systemClock().sleepMs(ms);
        slept += secondsSince(start);
    }
    void beginFineSleeps() override { systemClock().beginFineSleeps(); }
    void endFineSleeps() override { systemClock().endFineSleeps(); }

    // Starts at zero because timeBlocks makes a fresh TimedClock for every run.
    double slept = 0;
};

// The simulated drivers, adding up the time the host spends inside driver requests.
class TimedDrivers final : public DeviceDriverApi {
public:
    // Holds a reference, so the wrapped drivers must outlive this object. Only deviceIoControl and
    // getOverlappedResult add timing; every other call passes straight through.
    explicit TimedDrivers(DeviceDriverApi& inner) : inner(inner) {}

    HDEVINFO getClassDevs(const GUID* c, PCWSTR e, HWND p, DWORD f) override { return inner.getClassDevs(c, e, p, f); }
    BOOL enumDeviceInterfaces(HDEVINFO s, PSP_DEVINFO_DATA d, const GUID* c, DWORD i,
                              PSP_DEVICE_INTERFACE_DATA data) override {
        return inner.enumDeviceInterfaces(s, d, c, i, data);
    }
    BOOL getDeviceInterfaceDetail(HDEVINFO s, PSP_DEVICE_INTERFACE_DATA i, PSP_DEVICE_INTERFACE_DETAIL_DATA_W d,
                                  DWORD size, PDWORD r, PSP_DEVINFO_DATA info) override {
        return inner.getDeviceInterfaceDetail(s, i, d, size, r, info);
    }
    BOOL destroyDeviceInfoList(HDEVINFO s) override { return inner.destroyDeviceInfoList(s); }
    HANDLE createFile(LPCWSTR p, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f, HANDLE t) override {
        return inner.createFile(p, a, s, sa, d, f, t);
    }
    BOOL closeHandle(HANDLE d) override { return inner.closeHandle(d); }
    BOOL deviceIoControl(HANDLE d, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                         LPOVERLAPPED o) override {
        const auto start = tSteady::now();
        const BOOL done = inner.deviceIoControl(d, code, in, inSize, out, outSize, returned, o);
        // The error is saved right after the inner call and restored before returning. The caller
        // then sees the simulated driver's error, not one left by the timing bookkeeping.
        const DWORD error = GetLastError();
        inRequests += secondsSince(start);
        // Only deviceIoControl is counted as a request; getOverlappedResult adds its time to
        // inRequests without raising this count.
        ++requests;
        SetLastError(error);
        return done;
    }
    BOOL getOverlappedResult(HANDLE d, LPOVERLAPPED o, LPDWORD n, BOOL wait) override {
        const auto start = tSteady::now();
        const BOOL done = inner.getOverlappedResult(d, o, n, wait);
        const DWORD error = GetLastError();
        inRequests += secondsSince(start);
        SetLastError(error);
        return done;
    }
    BOOL cancelIo(HANDLE d) override { return inner.cancelIo(d); }
    void hidGetHidGuid(LPGUID g) override { inner.hidGetHidGuid(g); }
    BOOLEAN hidGetAttributes(HANDLE d, PHIDD_ATTRIBUTES a) override { return inner.hidGetAttributes(d, a); }
    BOOLEAN hidGetManufacturerString(HANDLE d, PVOID b, ULONG s) override {
        return inner.hidGetManufacturerString(d, b, s);
    }
    BOOLEAN hidGetProductString(HANDLE d, PVOID b, ULONG s) override { return inner.hidGetProductString(d, b, s); }
    BOOLEAN hidGetSerialNumberString(HANDLE d, PVOID b, ULONG s) override {
        return inner.hidGetSerialNumberString(d, b, s);
    }

    DeviceDriverApi& inner;
    double inRequests = 0;
    unsigned requests = 0;
};

// A measured value of -1 marks a failed run: main tests for measured < 0, and every early return
// of timeBlocks yields this default.
struct tRun {
    double measured = -1;
    double slept = 0;
    double inRequests = 0;
    unsigned requests = 0;
};

// Replugs the unit in DFU mode and opens the first DFU interface path. It then times the download
// blocks alone. It returns the failure default if no path exists, the open fails or any block
// fails.
tRun timeBlocks(SIM::SimulatedDrivers& drivers, TimedDrivers& timed, SimulatedController& unit,
                const std::vector<uint8_t>& image) {
    unit.setMode(SimulatedController::eModeDfu);
    drivers.replug(unit);
    const auto paths = drivers.interfacePaths(dfuDriverInterfaceGuid);
    DFUDevice device;
    TimedClock clock;
    device.setClock(&clock);
    if (paths.empty() || !device.openIfDfu(USBDeviceOSHandle{paths.front()}))
        return {};
    // The counters are cleared after the open, so enumeration and opening traffic stay out of the
    // measured request time and count.
    unit.clearRequests();
    timed.inRequests = 0;
    timed.requests = 0;

    // The blocks as download sends them, under the same fine sleeps; its manifestation
    // waits are the host's own choice and not timed.
    DFUStatus status;
    DFUDownloadBlock block;
    block.length = transferSize;
    // The fine-sleep guard lives until the function returns, so it covers the whole block loop, as
    // it does for a real download.
    const Clock::FineSleeps fineSleeps(clock);
    const auto start = tSteady::now();
    // Offsets run 0, 4096, … 389120, giving block numbers 0 to 95, which fit the uint16_t block
    // number.
    for (uint32_t offset = 0; offset < image.size(); offset += transferSize) {
        block.blockNumber = uint16_t(offset / transferSize);
        std::memcpy(block.data, image.data() + offset, transferSize);
        if (!device.downloadBlock(block, status))
            return {};
    }
    tRun run;
    run.measured = secondsSince(start);
    run.slept = clock.slept;
    run.inRequests = timed.inRequests;
    run.requests = timed.requests;
    return run;
}

// What one sleep of T ms costs, the floor under the sleeps' share.
template <class Sleep>
double sleepMilliseconds(Sleep sleep) {
    // The average of 50 calls in milliseconds, so one slow wake-up weighs 1/50.
    constexpr int count = 50;
    const auto start = tSteady::now();
    for (int i = 0; i < count; ++i)
        sleep();
    return secondsSince(start) * 1000.0 / count;
}

// What the event reset before every request costs: a call into the system outside the
// driver request, most of the rest.
double resetEventMicroseconds() {
    // A manual-reset event, so ResetEvent has real state to clear on each call. The 2000 calls are
    // averaged to microseconds.
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    constexpr int count = 2000;
    const auto start = tSteady::now();
    for (int i = 0; i < count; ++i)
        ResetEvent(event);
    const double each = secondsSince(start) * 1e6 / count;
    CloseHandle(event);
    return each;
}

}  // namespace

// One simulated unit is plugged in, and every driver call of the library is routed through the
// timing wrapper.
int main() {
    SIM::SimulatedDrivers drivers;
    TimedDrivers timed(drivers);
    SimulatedController& unit = drivers.plugIn();
    // Cleared again before each return, so the library keeps no pointer to the local wrapper after
    // main ends.
    setDeviceDriverApi(&timed);
    unit.setDfuDescriptor({0x05, 1000, transferSize});
    const std::vector<uint8_t> image(imageLength, 0x5A);
    const uint32_t blocks = imageLength / transferSize;

    std::printf("DFU download of %u bytes in %u blocks of %u; parts as fractions of blocks x T\n", imageLength, blocks,
                unsigned(transferSize));
    std::printf("%6s %9s %9s %7s %8s %9s %8s %14s\n", "T (ms)", "asked (s)", "measured", "ratio", "sleeps", "requests",
                "rest", "host ms/block");
    // At T = 0 nothing is asked, so the measured time is pure host cost. T = 10 shows the cost
    // against a real poll time-out.
    for (const uint32_t pollMs : {0u, 10u}) {
        SimulatedController::tDfuBehaviour behaviour;
        behaviour.pollTimeoutMs = pollMs;
        behaviour.busyPollsPerBlock = 1;
        behaviour.reenumerationDelayMs = 0;
        unit.setDfuBehaviour(behaviour);
        // For example, 96 blocks × 10 ms = 0.96 s; at T = 0 it is 0.
        const double asked = blocks * pollMs / 1000.0;
        for (int round = 0; round < rounds; ++round) {
            const tRun run = timeBlocks(drivers, timed, unit, image);
            if (run.measured < 0) {
                std::printf("download failed\n");
                setDeviceDriverApi(nullptr);
                return 1;
            }
            // What remains outside the sleeps and the driver requests, such as the library's own
            // work between requests.
            const double rest = run.measured - run.slept - run.inRequests;
            // Host milliseconds added per block. For example, 1.152 s measured against 0.96 s
            // asked gives (0.192 × 1000) / 96 = 2 ms per block.
            const double added = (run.measured - asked) * 1000.0 / blocks;
            // With T = 0, asked is zero and the ratios would divide by it. The row therefore
            // prints absolute seconds and a dash for the ratio.
            if (pollMs == 0) {
                std::printf("%6u %9.3f %9.3f %7s %8.3f %9.3f %8.3f %14.3f   (s)\n", pollMs, asked, run.measured, "-",
                            run.slept, run.inRequests, rest, added);
            } else {
                std::printf("%6u %9.3f %9.3f %7.4f %8.4f %9.4f %8.4f %14.3f\n", pollMs, asked, run.measured,
                            run.measured / asked, run.slept / asked, run.inRequests / asked, rest / asked, added);
            }
        }
    }
    const double resetUs = resetEventMicroseconds();
    // timed.requests still holds the count of the last round, a T = 10 run. The fraction is that
    // count × the reset cost, over 0.96 s.
    std::printf("driver requests per download: %u; the event reset before each: %.1f us, "
                "%.4f of blocks x 10 ms\n",
                timed.requests, resetUs, timed.requests * resetUs / 1e6 / (blocks * 0.010));
    // Measured outside any fine-sleep scope, so this is one 10 ms sleep at the default timer
    // resolution.
    const double coarse = sleepMilliseconds([] { systemClock().sleepMs(10); });
    double fine = 0;
    {
        // The block limits the fine sleeps to this one measurement. The sleep_for figure below is
        // then taken without them.
        const Clock::FineSleeps fineSleeps(systemClock());
        fine = sleepMilliseconds([] { systemClock().sleepMs(10); });
    }
    const double library = sleepMilliseconds([] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); });
    std::printf("one sleep of 10 ms: Sleep %.3f ms (%.3f ms at 1 ms timer resolution), "
                "std::this_thread::sleep_for %.3f ms\n",
                coarse, fine, library);
    setDeviceDriverApi(nullptr);
    return 0;
}
