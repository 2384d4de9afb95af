#include "UpdateResult.h"

#include <gtest/gtest.h>

#include <thread>

namespace VM {
namespace {

TEST(UpdateResult, StartsRunning)
{
    UpdateResult result;
    EXPECT_EQ(result.load(), UpdateResult::running);
}

TEST(UpdateResult, ReaderThatSeesTheResultSeesTheWritersEarlierWork)
{
    for (int round = 0; round < 200; ++round) {
        UpdateResult result;
        int closedDevice = 0;  // plain data written before the result
        std::thread worker([&] {
            closedDevice = round + 1;
            result.store(UpdateResult::imageWritten);
        });
        while (result.load() == UpdateResult::running)
            std::this_thread::yield();
        EXPECT_EQ(closedDevice, round + 1);
        worker.join();
    }
}

}  // namespace
}  // namespace VM
