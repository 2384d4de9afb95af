#include "FirmwareImage.h"
#include "FirmwareRevision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace VM {
namespace {

TEST(FirmwareImage, IsOneBlockOfTheControllersFlashSize)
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

struct RevisionCase {
    uint16_t word;
    const char* text;
    bool updateAvailable;
};

class RevisionText : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(RevisionText, PrintsNibblesInDecimalAndOffersOnlyNewer)
{
    const RevisionCase& c = GetParam();
    EXPECT_EQ(revisionText(c.word), c.text);
    EXPECT_EQ(isUpdateAvailable(c.word), c.updateAvailable);
}

INSTANTIATE_TEST_SUITE_P(Words, RevisionText,
                         ::testing::Values(RevisionCase{0x001F, "0.1.15", true},
                                           RevisionCase{0x0020, "0.2.0", false},
                                           RevisionCase{0x0000, "0.0.0", true},
                                           RevisionCase{0x0100, "1.0.0", false},
                                           RevisionCase{0x1234, "18.3.4", false},
                                           RevisionCase{0xFFFF, "255.15.15", false}));

TEST(RevisionText, CarriedRevisionIsZeroTwoZero)
{
    EXPECT_EQ(revisionText(carriedRevisionWord), "0.2.0");
}

}  // namespace
}  // namespace VM
