#include "FirmwareImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace VM {
namespace {

// The image the build was told to carry; empty for the generated stand-in.
const std::string kImageFile = Q7_FIRMWARE_IMAGE_FILE;

TEST(FirmwareImage, HasTheControllersImageSize) {
    EXPECT_EQ(firmwareImageSize, 393216u);
    ASSERT_NE(firmwareImageData(), nullptr);
}

TEST(FirmwareImage, CarriesTheNamedFileOrTheGeneratedStandIn) {
    const uint8_t* image = firmwareImageData();
    if (!kImageFile.empty()) {
        std::ifstream file(kImageFile, std::ios::binary);
        ASSERT_TRUE(file) << kImageFile;
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        ASSERT_EQ(bytes.size(), firmwareImageSize);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image));
        return;
    }
    // The stand-in is generated, not zero-filled: every byte value turns up somewhere.
    std::array<bool, 256> seen{};
    for (uint32_t i = 0; i < firmwareImageSize; ++i)
        seen[image[i]] = true;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
}

}  // namespace
}  // namespace VM
