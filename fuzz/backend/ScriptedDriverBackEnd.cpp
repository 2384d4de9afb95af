// The device library's platform back end on the fuzzing host: every device is opened on
// the scripted driver, and no device is ever found, so a reconnection waits on its clock
// and gives up.

#include "ScriptedDriver.h"

#include "common/USBDeviceOSImpl.h"
#include "vm/vhl2/Clock.h"
#include "vm/vhl2/DeviceIdentity.h"
#include "vm/vhl2/DeviceLog.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2/USBDeviceFactory.h"

#include <array>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

namespace VM::VHL2 {

namespace {

// Every open succeeds whatever the path, and every request goes to the one shared scripted driver.
// So all devices in a run read the same script.
class ScriptedOSImpl final : public USBDevice::OSImpl {
public:
    bool open(const std::wstring&) override { return true; }
    void close() override {}

    // The device descriptor's ids, as the Win32 back end reads them.
    bool readIdentity(USBDeviceInfo& info) override {
        // Fails on any driver error, or when fewer bytes than a whole device descriptor come back,
        // which a short scripted answer can cause.
        std::array<uint8_t, deviceDescriptorSize> descriptor{};
        uint32_t returned = 0;
        const auto query = makeDescriptorRequest(deviceDescriptorType, 0);
        if (request(uint32_t(UsbDriverIoctl::GetDescriptor), query.data(), uint32_t(query.size()), descriptor.data(),
                    uint32_t(descriptor.size()), &returned) != 0 ||
            returned < deviceDescriptorSize)
            return false;
        // These are the little-endian fields at offsets 8, 10 and 12 of the device descriptor.
        info.vendorId = readLittle16(&descriptor[8]);
        info.productId = readLittle16(&descriptor[10]);
        info.bcdDevice = readLittle16(&descriptor[12]);
        return true;
    }

    bool driverVersion(int32_t& version) override {
        std::array<uint8_t, driverInfoSize> answer{};
        uint32_t returned = 0;
        // This is the same check as readIdentity, with no input: a short answer is refused before
        // the version is derived from it.
        if (request(uint32_t(UsbDriverIoctl::GetDriverInfo), nullptr, 0, answer.data(), uint32_t(answer.size()),
                    &returned) != 0 ||
            returned < driverInfoSize)
            return false;
        version = driverVersionFromInfo(answer.data());
        return true;
    }

    uint32_t request(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t* bytesReturned) override {
        return FuzzBackEnd::scriptedDriver().answer(code, input, inputSize, output, outputSize, bytesReturned);
    }
};

class SteadyClock final : public Clock {
public:
    // Counts from the steady clock's epoch, so only differences between two readings mean
    // anything.
    uint64_t nowMs() override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
    // Sleeps for real, so every wait a caller asks for costs wall time.
    void sleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

Clock& systemClock() {
    static SteadyClock clock;
    return clock;
}

// Makes a new scripted object on each call.
USBDevice::OSImpl* USBDevice::createOSImpl() { return new ScriptedOSImpl; }

// The factory holds no platform state.
class USBDeviceFactory::OSImpl {};

USBDeviceFactory::USBDeviceFactory() : m_impl(new OSImpl) {}

USBDeviceFactory::~USBDeviceFactory() { delete m_impl; }

// The callbacks are only stored: nothing here calls them, so no arrival or removal is ever
// reported.
void USBDeviceFactory::setCallbacks(tCallback arrivalCallback, tCallback removalCallback) {
    m_arrival = std::move(arrivalCallback);
    m_removal = std::move(removalCallback);
}

// Reports success without finding anything; notify only sets m_active.
bool USBDeviceFactory::scan(const USBDeviceFilter&, bool notify) {
    m_active = notify;
    return true;
}

void USBDeviceFactory::stop() { m_active = false; }

bool readIdentityByKind(const std::wstring&, const USBDeviceFilter&, USBDeviceInfo&, bool) { return false; }

// The library's log state is defined here. All five stream slots are null, and no category is
// listed unless something adds one.
uint32_t logLevelThreshold = 2;
std::array<std::ostream*, 5> logStreams{};
std::mutex logOutputMutex;
void* logEventLogHandle = nullptr;
std::set<std::string> logCategories;

// A null name is never enabled.
bool isLogCategoryEnabled(const char* name) { return name && logCategories.count(name) != 0; }

// Formatted and dropped: the sanitizers still see every format run.
void logMessage(uint8_t, const char* format, ...) {
    // vsnprintf truncates a message longer than the buffer rather than writing past it.
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
}

}  // namespace VM::VHL2
