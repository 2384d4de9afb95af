#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using VM::UIA::Picture;

TEST(CreateScaled, SizeMarginsAndPropertiesFollowTheFactor) {
    Picture p;
    ASSERT_TRUE(p.resize(3, 3, true));
    p.fill(0xFF336699);
    p.setHasAlpha(true);
    p.setFrameCount(1);
    p.setFixedLeftRight(true);
    p.setFixedLeft(3);
    p.setFixedRight(1);
    p.computePatchMasks();
    for (bool nearest : {true, false}) {
        const auto scaled = p.createScaled(1.5f, nearest);
        EXPECT_EQ(5, scaled->width());  // lroundf(4.5)
        EXPECT_EQ(5, scaled->height());
        EXPECT_EQ(5, scaled->fixedLeft());
        EXPECT_EQ(2, scaled->fixedRight());
        EXPECT_EQ(Picture::kFixedLeftRight, scaled->fixedMarginFlags());
        EXPECT_TRUE(scaled->hasAlpha());
        EXPECT_TRUE(scaled->patchMasks().empty());
        for (int i = 0; i < 25; ++i)
            ASSERT_EQ(0xFF336699u, scaled->pixels()[i]) << i;
    }
}

// A copy is charged to its picture's meter: its block, then the work of
// making it (each pixel of the picture and of the copy). One the meter
// refuses is not made.
TEST(CreateScaled, ACopyIsChargedToTheMeterOfItsPicture) {
    // 100 x 100 pixels doubled: blocks of 40040 and 160040 bytes, 50000 pixels of work.
    constexpr std::uint64_t kBlocks = 40040 + 160040;
    constexpr std::uint64_t kWork = 50000 * VM::UIA::InputBudget::kPictureCopyPixelWork;
    const struct {
        const char* name;
        std::uint64_t memory, work;  // the meter's totals
        bool made;
    } cases[] = {
        {"within", kBlocks, kWork, true},
        {"its block past the memory", kBlocks - 1, kWork, false},
        {"its work past the budget", kBlocks, kWork - 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto meter = std::make_shared<VM::UIA::InputMeter>(c.memory, c.work);
        Picture p;
        p.setBudget({meter});
        ASSERT_TRUE(p.resize(100, 100, true));
        const auto scaled = p.createScaled(2.0f, true);
        ASSERT_EQ(c.made, scaled != nullptr);
        EXPECT_EQ(c.made ? kBlocks : 40040, meter->memoryHeld());
        EXPECT_EQ(c.made ? kWork : 0, meter->workDone());
        if (scaled)
            EXPECT_EQ(meter, scaled->budget().meter);
    }
}

// Black then white, doubled: nearest neighbour repeats the two colours, linear
// interpolation passes through greys between them.
TEST(CreateScaled, NearestRepeatsPixelsAndLinearBlendsThem) {
    Picture p;
    ASSERT_TRUE(p.resize(2, 1, true));
    p.pixels()[0] = 0xFF000000;
    p.pixels()[1] = 0xFFFFFFFF;
    const auto nearest = p.createScaled(2.0f, true);
    const auto linear = p.createScaled(2.0f, false);
    ASSERT_TRUE(nearest && linear);
    ASSERT_EQ(4, nearest->width());
    ASSERT_EQ(4, linear->width());
    for (int y = 0; y < 2; ++y) {
        const std::uint32_t* n = nearest->pixels() + 4 * y;
        EXPECT_EQ((std::vector<std::uint32_t>{0xFF000000, 0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF}),
                  std::vector<std::uint32_t>(n, n + 4));
        const std::uint32_t* l = linear->pixels() + 4 * y;
        EXPECT_EQ(0xFF000000u, l[0]);
        EXPECT_EQ(0xFFFFFFFFu, l[3]);
        for (int x : {1, 2}) {
            const std::uint32_t grey = l[x] & 0xFF;
            EXPECT_EQ(0xFF000000u | grey << 16 | grey << 8 | grey, l[x]) << x;
            EXPECT_GT(grey, (l[x - 1] & 0xFF)) << x;
            EXPECT_LT(grey, 0xFFu) << x;
        }
    }
}

// No copy rather than an empty one, which a cache would keep in the picture's place.
TEST(CreateScaled, FailsWhenTheCopyCannotBeMade) {
    Picture p;
    ASSERT_TRUE(p.resize(100, 100, true));
    p.fill(0xFF336699);
    const float factors[] = {1000.0f, 1e30f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};
    for (float factor : factors)
        EXPECT_EQ(nullptr, p.createScaled(factor, true)) << factor;
    EXPECT_NE(nullptr, p.createScaled(0.5f, true));
}

// A copy is held to the decoders' picture limit: a picture within it, scaled
// for a display, could otherwise take four times as much.
TEST(CreateScaled, CopiesAboveThePictureLimitAreRefused) {
    const struct {
        const char* name;
        std::uint32_t width, height;
        float factor;
        bool made;
    } cases[] = {
        {"doubled to the limit exactly", 2048, 1024, 2.0f, true},
        {"doubled to one row of 4096 above it", 2048, 1025, 2.0f, false},
        {"halved from a picture above it", 4096, 2050, 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        ASSERT_TRUE(p.resize(c.width, c.height, true));
        p.fill(0xFF336699);
        const auto scaled = p.createScaled(c.factor, true);
        EXPECT_EQ(c.made, scaled != nullptr);
        if (scaled)
            EXPECT_TRUE(Picture::decodedSizeAllowed(scaled->width(), scaled->height()));
    }
}

TEST(ScaledPictureName, InsertsTheSuffixBeforeTheExtension) {
    const struct {
        const char* name;
        float scale;
        const char* expected;
    } cases[] = {
        {"pictures/BG_HEADER_FU.PNG", 2.0f, "pictures\\BG_HEADER_FU@2x.PNG"},
        {"a/b/c.tar.png", 1.5f, "a/b\\c.tar@2x.png"},
        {"BUTTON.PNG", 2.0f, "BUTTON@2x.PNG"},
        {"noextension", 2.0f, "noextension@2x"},
        {"/BUTTON.PNG", 2.0f, "/BUTTON@2x.PNG"},  // the root folder is kept
        {"C:\\BUTTON.PNG", 2.0f, "C:\\BUTTON@2x.PNG"},
        {"BUTTON.PNG", 1.0f, "BUTTON.PNG"},
        {"BUTTON.PNG", std::numeric_limits<float>::quiet_NaN(), "BUTTON.PNG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, VM::UIA::scaledPictureName(c.name, c.scale)) << c.name;
}

}  // namespace
