#include "vm/uia/Picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

TEST(ScaledPictureName, InsertsTheSuffixBeforeTheExtension) {
    const struct { const char* name; float scale; const char* expected; } cases[] = {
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
