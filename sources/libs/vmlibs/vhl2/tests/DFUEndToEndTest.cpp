// Updates at real time, against units that take their time to re-enumerate: the whole road
// of a tolerant unit (detach, the 5 s wait, the image, the manifestation, the restart), and
// the manifestation of one that waits for a reset.

#include "SimulatedDriversFixture.h"

#include "vm/vhl2/DFUDevice.h"
#include "vm/vhl2/DeviceCatalog.h"
#include "vm/vhl2/USBDeviceFactory.h"

#include <chrono>
#include <thread>
#include <vector>

namespace VM::VHL2::TEST {
namespace {

using SIM::SimulatedController;

class DFUEndToEndTest : public SimulatedDriversTest {
protected:
    // Opens the first unit the catalogue filter finds (under the given product id); false
    // when there is none.
    bool findAndOpen(DFUDevice& device, uint16_t productId = q7ProductId) {
        USBDeviceFilter filter = q7DfuDriverFilter;
        filter.productId = productId;
        USBDeviceFactory finder;
        finder.setCallbacks(
            [&](const USBDeviceOSHandle& handle, const USBDeviceFilter&) {
                if (!device.isOpen())
                    device.openIfDfu(handle);
            },
            nullptr);
        finder.scan(filter, false);
        finder.stop();
        return device.isOpen();
    }
};

TEST_F(DFUEndToEndTest, WholeUpdateAtRealTime) {
    std::vector<uint8_t> image(393216);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i ^ (i >> 9));
    controller.setCarriedImage(image.data(), image.size());
    SimulatedController::tDfuBehaviour behaviour;
    behaviour.pollTimeoutMs = 1;
    controller.setDfuBehaviour(behaviour);  // away for 500 ms on every re-enumeration
    SimulatedController::tDfuFaults strict;
    strict.strictPollTiming = true;
    strict.strictBlockSequence = true;
    controller.setDfuFaults(strict);

    DFUDevice device;
    ASSERT_TRUE(findAndOpen(device));
    ASSERT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(device.detach());
    ASSERT_TRUE(device.reconnectInDfuMode());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    ASSERT_EQ(device.info().productId, q7DfuProductId);

    DFUStatus status;
    ASSERT_TRUE(device.download(image.data(), uint32_t(image.size()), status));
    EXPECT_EQ(status.bState, eDfuIdle);
    ASSERT_TRUE(device.leaveDfuMode());
    device.close();

    std::this_thread::sleep_for(std::chrono::milliseconds(DFUDevice::reconnectWaitMs));
    DFUDevice restarted;
    ASSERT_TRUE(findAndOpen(restarted));
    EXPECT_EQ(restarted.info().productId, q7ProductId);
    EXPECT_EQ(restarted.info().serialNumber, "Q7A1000001");
    EXPECT_EQ(restarted.info().bcdDevice, SimulatedController::carriedImageRevision);
    EXPECT_EQ(controller.pollTimingViolations(), 0u);
}

// At real time, the road that waits longest: a unit that is not manifestation-tolerant and
// waits for a reset, away 3 s after it; found within a look of its return.
TEST_F(DFUEndToEndTest, UnitThatWaitsForAResetIsFoundBackAtRealTime) {
    const auto image = std::vector<uint8_t>(8 * 4096, 0x5A);
    controller.setCarriedImage(image.data(), image.size());
    controller.setDfuDescriptor({0x01, 1000, 4096});
    SimulatedController::tDfuBehaviour behaviour;
    behaviour.reenumerationDelayMs = 3000;
    controller.setDfuBehaviour(behaviour);
    SimulatedController::tDfuFaults strict;
    strict.strictPollTiming = true;
    strict.strictBlockSequence = true;
    controller.setDfuFaults(strict);
    controller.setMode(SimulatedController::eModeDfu);
    drivers.replug(controller);

    DFUDevice device;
    ASSERT_TRUE(findAndOpen(device, q7DfuProductId));
    const auto start = std::chrono::steady_clock::now();
    DFUStatus status;
    ASSERT_TRUE(device.download(image.data(), uint32_t(image.size()), status));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(DFUDevice::manifestationWaitMs + 3000));
    // Within a look and the sleeps' overshoot, far from another wait of 10 s.
    EXPECT_LT(took, std::chrono::milliseconds(DFUDevice::manifestationWaitMs + 3000 + 2500));
    EXPECT_EQ(device.interfaceProtocol, DFUDevice::eRuntimeMode);
    EXPECT_EQ(device.info().bcdDevice, SimulatedController::carriedImageRevision);
}

}  // namespace
}  // namespace VM::VHL2::TEST
