/*
 * Tests the overlapped ioctl path of an opened device against simulated drivers whose completion
 * can be delayed, failed, or kept by the driver after a cancel. Most tests time one GetDriverInfo
 * request issued through requestDriverInfo and check what reached the caller's buffer. Cases cover
 * immediate and pending completion, the default and a given wait, abort events, error mapping,
 * per-thread overlapped records, the device being marked lost when a cancelled request stays with
 * the driver, time-out logging, and a unit that vanishes mid-request. Time is real and measured
 * with steady_clock, so every bound leaves slack for a busy machine.
 */
#include "SimulatedDriversFixture.h"

#include "vm/vhl2/DeviceLog.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2/USBDevice.h"
#include "win32/IoctlWin32.h"
#include "win32/USBDeviceOSImplWin32.h"

#include <array>
#include <chrono>
#include <sstream>
#include <thread>

namespace VM::VHL2::TEST {
namespace {

using tClock = std::chrono::steady_clock;

// Whole milliseconds elapsed since start, truncated.
long long millisecondsSince(tClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(tClock::now() - start).count();
}

class DriverIoctlTest : public SimulatedDriversTest {
protected:
    // Each test starts with the DFU interface already open.
    void SetUp() override { ASSERT_TRUE(device.open({dfuPath()})); }

    // GetDriverInfo into `answer`, with the given wait.
    uint32_t requestDriverInfo(uint32_t timeoutMs, const HANDLE* abort = nullptr) {
        // The 0xAA fill and the 0xDEAD count are sentinels, so a test can tell whether the request
        // wrote anything at all.
        answer.fill(0xAA);
        returned = 0xDEAD;
        // A timeoutMs of 0 selects the default wait, as the time-out test measures against
        // defaultIoctlTimeoutMs.
        return win32Impl(device).ioctl(uint32_t(UsbDriverIoctl::GetDriverInfo), nullptr, 0, answer.data(),
                                       uint32_t(answer.size()), &returned, timeoutMs, abort);
    }
    // The delay is when the simulated driver completes; with despiteCancel set, a cancel does not
    // end the request, and the driver completes it only when the delay runs out.
    void delayCompletion(uint32_t ms, bool despiteCancel = false) {
        changeFaults([&](auto& faults) {
            faults.completionDelayMs = ms;
            faults.completesDespiteCancel = despiteCancel;
        });
    }

    USBDevice device;
    // driverInfoSize bytes, twelve as the filled array below shows.
    std::array<uint8_t, driverInfoSize> answer{};
    uint32_t returned = 0;
};

TEST_F(DriverIoctlTest, RequestCompletedAtOnceReturnsWithoutWaiting) {
    const auto start = tClock::now();
    EXPECT_EQ(requestDriverInfo(0), 0u);
    EXPECT_LT(millisecondsSince(start), 300);  // well below the 500 ms wait
    EXPECT_EQ(returned, driverInfoSize);
    EXPECT_EQ(driverVersionFromInfo(answer.data()), 0x01040700);
}

TEST_F(DriverIoctlTest, PendingRequestCompletedWithinTheWaitGivesTheByteCount) {
    delayCompletion(30);
    EXPECT_EQ(requestDriverInfo(0), 0u);
    EXPECT_EQ(returned, driverInfoSize);
    EXPECT_EQ(answer[2], 1);
    EXPECT_EQ(drivers.pendingCount(), 0u);
}

// Held 5000 ms against the default wait, so the call returns WAIT_TIMEOUT after at least that wait
// less 20 ms of slack, leaves nothing pending and writes nothing into the answer.
TEST_F(DriverIoctlTest, RequestHeldPastTheDefaultWaitTimesOutAndIsCancelled) {
    delayCompletion(5000);
    const auto start = tClock::now();
    EXPECT_EQ(requestDriverInfo(0), uint32_t(WAIT_TIMEOUT));
    EXPECT_GE(millisecondsSince(start), defaultIoctlTimeoutMs - 20);
    EXPECT_LT(millisecondsSince(start), 2000);
    EXPECT_EQ(drivers.pendingCount(), 0u);
    EXPECT_EQ(answer[0], 0xAA);
}

// Cancelled at 20 ms but completed at 150, inside the bounded wait after a cancel, so ioctl waits
// for the completion before it returns and the 200 ms sleep that follows sees no late write into
// answer.
TEST_F(DriverIoctlTest, CancelledRequestThatCompletesAnywayIsOverBeforeTheCallReturns) {
    delayCompletion(150, true);
    EXPECT_EQ(requestDriverInfo(20), uint32_t(WAIT_TIMEOUT));
    EXPECT_EQ(drivers.pendingCount(), 0u);
    const auto afterReturn = answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(answer, afterReturn);

    // The slot is free again: the next request is not disturbed by the old one.
    delayCompletion(0);
    EXPECT_EQ(requestDriverInfo(0), 0u);
    EXPECT_EQ(returned, driverInfoSize);
}

TEST_F(DriverIoctlTest, RequestTheDriverKeepsAfterItsCancelLeavesTheDeviceLost) {
    // At 1500 ms the completion falls beyond the 20 ms wait plus the bounded wait after the
    // cancel, so ioctl returns while the driver still holds the request.
    delayCompletion(1500, true);
    const auto start = tClock::now();
    EXPECT_EQ(requestDriverInfo(20), uint32_t(WAIT_TIMEOUT));
    EXPECT_LT(millisecondsSince(start), 20 + 500 + 300);  // the wait after the cancel is bounded
    EXPECT_EQ(drivers.pendingCount(), 1u);                // still the driver's

    // Nothing more goes to the unit, and the late completion writes into memory that is
    // still the library's, not into the caller's buffer.
    const std::size_t sent = controller.requests().size();
    EXPECT_EQ(requestDriverInfo(0), uint32_t(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(controller.requests().size(), sent);
    answer.fill(0x55);
    // The driver completes it at 1500 ms; a busy machine may be late.
    while (drivers.pendingCount() != 0 && millisecondsSince(start) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(drivers.pendingCount(), 0u);
    // All twelve bytes are still the 0x55 written after the call returned.
    EXPECT_EQ(answer, (std::array<uint8_t, driverInfoSize>{0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
                                                           0x55, 0x55}));

    // Opened again, the unit answers on a fresh slot.
    delayCompletion(0);
    // Closing and opening again clears the lost state.
    device.close();
    ASSERT_TRUE(device.open({dfuPath()}));
    EXPECT_EQ(requestDriverInfo(0), 0u);
    EXPECT_EQ(returned, driverInfoSize);
}

// The other thread waits 3000 ms, so its request completes at 1500 ms and succeeds, while this
// thread's 20 ms request is cancelled and kept by the driver; the lost state belongs to the
// device, so that success does not clear it.
TEST_F(DriverIoctlTest, DeviceLostOnOneThreadStaysLostWhenAnotherThreadsRequestSucceeds) {
    delayCompletion(1500, true);
    uint32_t otherResult = 1;
    std::thread other([&] {
        std::array<uint8_t, driverInfoSize> otherAnswer{};
        otherResult = win32Impl(device).ioctl(uint32_t(UsbDriverIoctl::GetDriverInfo), nullptr, 0, otherAnswer.data(),
                                              uint32_t(otherAnswer.size()), nullptr, 3000, nullptr);
    });
    const auto start = tClock::now();
    // Waits until the other thread's request is pending, so both requests are out together.
    while (drivers.pendingCount() == 0 && millisecondsSince(start) < 1000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(drivers.pendingCount(), 1u);
    // Kept by the driver after its cancel, while the other thread's request is still out.
    EXPECT_EQ(requestDriverInfo(20), uint32_t(WAIT_TIMEOUT));
    other.join();
    EXPECT_EQ(otherResult, 0u);

    delayCompletion(0);
    const std::size_t sent = controller.requests().size();
    EXPECT_EQ(requestDriverInfo(0), uint32_t(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(controller.requests().size(), sent);
}

TEST_F(DriverIoctlTest, SignalledAbortHandleCancelsAtOnce) {
    delayCompletion(5000);
    // A manual-reset event created already signalled, so the wait ends before the 5000 ms
    // completion and nothing is written.
    const HANDLE abort = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    const auto start = tClock::now();
    EXPECT_EQ(requestDriverInfo(0, &abort), uint32_t(ERROR_CANCELLED));
    EXPECT_LT(millisecondsSince(start), 300);  // well below the 500 ms wait
    EXPECT_EQ(drivers.pendingCount(), 0u);
    EXPECT_EQ(answer[0], 0xAA);
    CloseHandle(abort);
}

TEST_F(DriverIoctlTest, UnsignalledAbortHandleLetsTheRequestComplete) {
    delayCompletion(20);
    // Created unsignalled, so only the completion ends the wait.
    const HANDLE abort = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(requestDriverInfo(0, &abort), 0u);
    EXPECT_EQ(returned, driverInfoSize);
    CloseHandle(abort);
}

// ERROR_GEN_FAILURE counts as success only for the code ioctlGenFailureIsSuccess; for any other
// code, and for other errors, the driver's error comes back unchanged.
TEST_F(DriverIoctlTest, MapsDriverErrors) {
    const struct {
        DWORD error;
        uint32_t code;
        uint32_t result;
    } cases[] = {
        {ERROR_GEN_FAILURE, ioctlGenFailureIsSuccess, 0},
        {ERROR_GEN_FAILURE, uint32_t(UsbDriverIoctl::GetDriverInfo), ERROR_GEN_FAILURE},
        {ERROR_OPERATION_ABORTED, uint32_t(UsbDriverIoctl::GetDriverInfo), ERROR_OPERATION_ABORTED},
        {ERROR_INVALID_FUNCTION, uint32_t(DfuDriverIoctl::GetStatus), ERROR_INVALID_FUNCTION},
    };
    for (const auto& c : cases) {
        changeFaults([&](auto& faults) {
            faults.requestError = c.error;
            faults.completionDelayMs = 5000;  // an error is never waited for
        });
        const auto start = tClock::now();
        EXPECT_EQ(
            win32Impl(device).ioctl(c.code, nullptr, 0, answer.data(), uint32_t(answer.size()), nullptr, 0, nullptr),
            c.result)
            << c.error << " from " << std::hex << c.code;
        EXPECT_LT(millisecondsSince(start), 300);  // well below the 500 ms wait
    }
}

// The registry keeps one record per thread id: the first request adds this thread's, the other
// thread adds a second, and a later request here reuses the first.
TEST_F(DriverIoctlTest, EachThreadGetsItsOwnRecordOnce) {
    const auto& registry = win32Impl(device).registry();
    EXPECT_EQ(requestDriverInfo(0), 0u);
    EXPECT_EQ(registry.recordCount(), 1u);

    std::thread other([&] {
        std::array<uint8_t, driverInfoSize> otherAnswer{};
        EXPECT_EQ(win32Impl(device).ioctl(uint32_t(UsbDriverIoctl::GetDriverInfo), nullptr, 0, otherAnswer.data(),
                                          uint32_t(otherAnswer.size()), nullptr, 0, nullptr),
                  0u);
    });
    other.join();
    EXPECT_EQ(registry.recordCount(), 2u);

    // registry() gives const access, hence the cast; equal addresses before and after the request
    // show no record was replaced.
    auto& record = const_cast<ThreadOverlappedRegistry&>(registry).forCurrentThread(GetCurrentThreadId());
    EXPECT_EQ(requestDriverInfo(0), 0u);
    EXPECT_EQ(registry.recordCount(), 2u);
    EXPECT_EQ(&record, &const_cast<ThreadOverlappedRegistry&>(registry).forCurrentThread(GetCurrentThreadId()));
    EXPECT_EQ(record.slots[0].event, nullptr);
    // After these requests slot 0 has no event and slot 1 has one that its OVERLAPPED also holds.
    EXPECT_NE(record.slots[1].event, nullptr);
    EXPECT_EQ(record.slots[1].overlapped.hEvent, record.slots[1].event);
}

// Both requests pend 40 ms at once; each thread's own record keeps the completions apart, so both
// succeed with identical answers.
TEST_F(DriverIoctlTest, ConcurrentPendingRequestsOfTwoThreadsDoNotMeet) {
    delayCompletion(40);
    uint32_t otherResult = 1;
    std::array<uint8_t, driverInfoSize> otherAnswer{};
    std::thread other([&] {
        otherResult = win32Impl(device).ioctl(uint32_t(UsbDriverIoctl::GetDriverInfo), nullptr, 0, otherAnswer.data(),
                                              uint32_t(otherAnswer.size()), nullptr, 0, nullptr);
    });
    EXPECT_EQ(requestDriverInfo(0), 0u);
    other.join();
    EXPECT_EQ(otherResult, 0u);
    EXPECT_EQ(otherAnswer, answer);
}

TEST_F(DriverIoctlTest, TimeOutWritesNothingWithTheInitialLogState) {
    // By default the threshold is 2 and the USBDevice category is off, so even a stream set at the
    // threshold's index stays empty after a time-out.
    ASSERT_EQ(logLevelThreshold, 2u);
    ASSERT_FALSE(isLogCategoryEnabled("USBDevice"));
    std::ostringstream stream;
    logStreams[logLevelThreshold] = &stream;
    delayCompletion(5000);
    EXPECT_EQ(requestDriverInfo(10), uint32_t(WAIT_TIMEOUT));
    logStreams[logLevelThreshold] = nullptr;
    EXPECT_TRUE(stream.str().empty());
}

TEST_F(DriverIoctlTest, TimeOutIsLoggedWhenTheCategoryIsEnabled) {
    std::ostringstream stream;
    // These globals are shared by every test, so each is restored before the check below.
    logLevelThreshold = 1;
    logCategories.insert("USBDevice");
    logStreams[1] = &stream;
    delayCompletion(5000);
    EXPECT_EQ(requestDriverInfo(10), uint32_t(WAIT_TIMEOUT));
    logStreams[1] = nullptr;
    logCategories.clear();
    logLevelThreshold = 2;
    EXPECT_EQ(stream.str(), "USBDevice: deviceIoControl timed out after 10 ms)\n");
}

TEST_F(DriverIoctlTest, VanishedUnitFailsEveryRequestAndAbortsWhatIsPending) {
    delayCompletion(5000);
    // The unplug comes 30 ms into a request held 5000 ms, so the pending request ends with
    // ERROR_OPERATION_ABORTED; every later request fails with ERROR_DEVICE_NOT_CONNECTED and
    // leaves answer untouched.
    std::thread unplugger([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        drivers.unplug(controller);
    });
    EXPECT_EQ(requestDriverInfo(0), uint32_t(ERROR_OPERATION_ABORTED));
    unplugger.join();
    EXPECT_EQ(requestDriverInfo(0), uint32_t(ERROR_DEVICE_NOT_CONNECTED));
    EXPECT_EQ(answer[0], 0xAA);
}

}  // namespace
}  // namespace VM::VHL2::TEST
