/*
 * Checks revisionText and isUpdateAvailable over a table of 16-bit revision words. Each word
 * prints as its high byte and then its two low nibbles, in decimal. In these rows only words below
 * 0x0020, the carried revision, offer an update.
 */
#include "FirmwareRevision.h"

#include <gtest/gtest.h>

namespace VM {
namespace {

struct RevisionCase {
    uint16_t word;
    const char* text;
    bool updateAvailable;
};

class RevisionText : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(RevisionText, PrintsNibblesInDecimalAndOffersOnlyNewer) {
    const RevisionCase& c = GetParam();
    EXPECT_EQ(revisionText(c.word), c.text);
    EXPECT_EQ(isUpdateAvailable(c.word), c.updateAvailable);
}

// 0x1234 traces the split: 0x12 is 18, then 3 and 4. 0x0020 is the carried 0.2.0, so it offers no
// update.
INSTANTIATE_TEST_SUITE_P(Words, RevisionText,
                         ::testing::Values(RevisionCase{0x001F, "0.1.15", true}, RevisionCase{0x0020, "0.2.0", false},
                                           RevisionCase{0x0000, "0.0.0", true}, RevisionCase{0x0100, "1.0.0", false},
                                           RevisionCase{0x1234, "18.3.4", false},
                                           RevisionCase{0xFFFF, "255.15.15", false}));

TEST(RevisionText, CarriedRevisionIsZeroTwoZero) { EXPECT_EQ(revisionText(carriedRevisionWord), "0.2.0"); }

}  // namespace
}  // namespace VM
