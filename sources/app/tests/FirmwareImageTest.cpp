#include "FirmwareImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace VM {
namespace {

TEST(FirmwareImage, HasTheControllersImageSizeAndGeneratedContent)
{
    EXPECT_EQ(firmwareImageSize, 393216u);
    ASSERT_NE(firmwareImageData(), nullptr);
    // Generated, not zero-filled: every byte value turns up somewhere.
    std::array<bool, 256> seen{};
    const uint8_t* image = firmwareImageData();
    for (uint32_t i = 0; i < firmwareImageSize; ++i)
        seen[image[i]] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

}  // namespace
}  // namespace VM
