// The one meter a skin's costs are charged to.

#include "vm/uia/InputMeter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace VM::UIA {
namespace {

TEST(InputMeterTest, MemoryPastTheTotalIsRefusedAndReleasedMemoryIsGrantedAgain) {
    // The first argument is the memory total and the second the work total: 60 + 41 = 101 passes
    // 100 and is refused, while 60 + 40 lands exactly on 100 and is granted.
    InputMeter meter(100, 1000);
    EXPECT_TRUE(meter.chargeMemory(60));
    EXPECT_FALSE(meter.chargeMemory(41));
    EXPECT_EQ(meter.memoryHeld(), 60u);
    EXPECT_TRUE(meter.chargeMemory(40));
    EXPECT_FALSE(meter.chargeMemory(1));
    meter.releaseMemory(50);
    EXPECT_TRUE(meter.chargeMemory(50));
    // Adding UINT64_MAX to the 100 already held would wrap around to 99 in 64 bits, so the refusal
    // here and the unchanged 100 show the check does not wrap.
    EXPECT_FALSE(meter.chargeMemory(UINT64_MAX));
    EXPECT_EQ(meter.memoryHeld(), 100u);
}

TEST(InputMeterTest, MemoryCountedPastTheTotalRefusesEveryChargeUntilItIsGivenBack) {
    InputMeter meter(100, 1000);
    EXPECT_TRUE(meter.chargeMemory(90));
    // countMemory adds bytes with no check against the total, so 90 + 30 leaves 120 held, above
    // the 100 total.
    meter.countMemory(30);
    EXPECT_EQ(meter.memoryHeld(), 120u);
    // Even a zero charge is refused while the held amount is above the total; releasing 30 brings
    // it back to 90, and then 10 fits.
    EXPECT_FALSE(meter.chargeMemory(0));
    EXPECT_FALSE(meter.chargeMemory(1));
    meter.releaseMemory(30);
    EXPECT_TRUE(meter.chargeMemory(10));
    EXPECT_EQ(meter.memoryHeld(), 100u);
}

TEST(InputMeterTest, OnceWorkIsRefusedEveryLaterChargeIsToo) {
    InputMeter meter(100, 1000);
    EXPECT_TRUE(meter.chargeWork(900));
    EXPECT_FALSE(meter.workSpent());
    // 900 + 101 = 1001 passes the 1000 total; the refusal also marks the work as spent.
    EXPECT_FALSE(meter.chargeWork(101));
    EXPECT_TRUE(meter.workSpent());
    // What would still fit is refused as well: the rest of the skin is not started.
    EXPECT_FALSE(meter.chargeWork(1));
    EXPECT_EQ(meter.workDone(), 900u);
}

TEST(InputMeterTest, AChargeHoldsItsBytesWhileItLives) {
    auto meter = std::make_shared<InputMeter>(100, 0);
    {
        MemoryCharge held(meter, 70);
        EXPECT_TRUE(held);
        MemoryCharge refused(meter, 31);
        EXPECT_FALSE(refused);
        EXPECT_EQ(meter->memoryHeld(), 70u);
        // The move carries the 70 bytes to the new charge and leaves the source false, so the
        // bytes are given back once, by one destructor.
        MemoryCharge moved(std::move(held));
        EXPECT_TRUE(moved);
        EXPECT_FALSE(held);
        EXPECT_EQ(meter->memoryHeld(), 70u);
    }
    // All three charges ended with the block; the refused one held nothing, so the held amount
    // returns to 0.
    EXPECT_EQ(meter->memoryHeld(), 0u);
    // With no meter, a charge of any size is granted.
    EXPECT_TRUE(MemoryCharge(nullptr, UINT64_MAX));
}

TEST(InputMeterTest, ChargesFromSeveralThreadsNeverPassTheTotal) {
    InputMeter meter(10000, 10000);
    std::vector<std::thread> threads;
    std::atomic<int> granted{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                if (meter.chargeMemory(3))
                    ++granted;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 10000 / 3 = 3333 charges fit in 9999 bytes, and a 3334th would reach 10002. Exactly 3333
    // grants out of 8 × 10000 tries shows no two threads were granted the same remaining bytes.
    EXPECT_EQ(granted.load(), 3333);
    EXPECT_EQ(meter.memoryHeld(), 9999u);
}

}  // namespace
}  // namespace VM::UIA
