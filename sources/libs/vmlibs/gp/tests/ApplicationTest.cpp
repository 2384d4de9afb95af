/*
 * Checks the application code and name: their defaults, the code kept as given, the name cut to
 * 255 bytes, and a null name leaving the old one in place.
 */
#include "vm/gp/Application.h"

#include <gtest/gtest.h>

namespace {

class ApplicationIdentity : public ::testing::Test {
protected:
    // Restores the defaults after every test, so the defaults test passes in any order.
    void TearDown() override {
        VM::GP::setApplicationCode(0x3F3F3F3Fu);
        VM::GP::setApplicationName("Velmora");
    }
};

TEST_F(ApplicationIdentity, DefaultsAreFourQuestionMarksAndTheMakersName) {
    EXPECT_EQ(0x3F3F3F3Fu, VM::GP::applicationCode());
    EXPECT_EQ("Velmora", VM::GP::applicationName());
}

TEST_F(ApplicationIdentity, CodeIsStoredAsGiven) {
    VM::GP::setApplicationCode(0x564D5137u);  // "VMQ7"
    EXPECT_EQ(0x564D5137u, VM::GP::applicationCode());
}

TEST_F(ApplicationIdentity, NameIsCutTo255BytesAndNullKeepsTheOldName) {
    const struct {
        std::string given;
        std::string stored;
    } cases[] = {
        {"ORVEX MARVOLT Q7 UPDATER", "ORVEX MARVOLT Q7 UPDATER"},
        {"", ""},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(300, 'b'), std::string(255, 'b')},
    };
    // 300 bytes are stored as the first 255; an empty name is stored as empty, not refused.
    for (const auto& c : cases) {
        VM::GP::setApplicationName(c.given.c_str());
        EXPECT_EQ(c.stored, VM::GP::applicationName()) << c.given.size();
    }

    VM::GP::setApplicationName("kept");
    // Null is ignored rather than clearing the name.
    VM::GP::setApplicationName(nullptr);
    EXPECT_EQ("kept", VM::GP::applicationName());
}

}  // namespace
