/*
 * Checks that a new UpdateResult reads as running before anything is stored.
 */
#include "UpdateResult.h"

#include <gtest/gtest.h>

namespace VM {
namespace {

TEST(UpdateResult, StartsRunning)
{
    UpdateResult result;
    EXPECT_EQ(result.load(), UpdateResult::running);
}

}  // namespace
}  // namespace VM
