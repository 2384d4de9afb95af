/*
 * Checks how Windows language IDs become three-letter codes, how setLanguage stores a code, and
 * what localize returns with and without an installed string provider. The second test leaves its
 * last stored code in place. The third installs a global provider and removes it again, so later
 * tests start without one.
 */
#include "vm/gp/Language.h"
#include "vm/gp/Localize.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The expected codes show that only the primary language counts: 0x0407 and 0x0807 share primary
// language 0x07 and both give DEU. An ID with no mapped primary language, such as 0x0419 or 0,
// gives ENG.
TEST(LanguageCode, ComesFromThePrimaryLanguage) {
    const struct {
        unsigned languageId;
        const char* code;
    } cases[] = {
        {0x0407, "DEU"}, {0x0807, "DEU"}, {0x0C0A, "SPA"}, {0x040C, "FRA"}, {0x0410, "ITA"},
        {0x0411, "JPN"}, {0x0409, "ENG"}, {0x0419, "ENG"}, {0, "ENG"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.code, VM::GP::DETAIL::languageCodeFor(c.languageId)) << c.languageId;
}

// A null and an empty code both resolve to the code of the user's default language. A 20-character
// code keeps only its first 15 characters.
TEST(LanguageCode, EmptyTakesTheUsersLanguageAndLongCodesAreCutTo15) {
    const std::string users = VM::GP::DETAIL::languageCodeFor(GetUserDefaultLangID());
    const struct {
        const char* given;
        std::string stored;
    } cases[] = {
        {nullptr, users},
        {"", users},
        {"XYZ", "XYZ"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
    };
    for (const auto& c : cases) {
        VM::GP::setLanguage(c.given);
        EXPECT_EQ(c.stored, VM::GP::languageCode()) << (c.given ? c.given : "null");
    }
}

class FixedProvider : public VM::GP::LocalizedStringProvider {
public:
    // Answers only the key "Locale" with flags 2, so any other key or flag counts as a miss.
    bool lookup(const char* key, std::string& out, int flags) override {
        if (std::string(key) != "Locale" || flags != 2)
            return false;
        out = "de-DE";
        return true;
    }
    void shutdown() override {}
};

TEST(Localize, AnswersFromTheProviderOrGivesTheDefaultText) {
    // Starting from "stale" shows that a miss overwrites out with the default text rather than
    // leaving it as it was.
    std::string out = "stale";
    EXPECT_FALSE(VM::GP::localize("Locale", "", out, 2));
    EXPECT_EQ("", out);

    VM::GP::installLocalizedStringProvider(std::make_unique<FixedProvider>());
    EXPECT_TRUE(VM::GP::localize("Locale", "", out, 2));
    EXPECT_EQ("de-DE", out);
    EXPECT_FALSE(VM::GP::localize("Other", "fallback", out, 2));
    EXPECT_EQ("fallback", out);

    VM::GP::removeLocalizedStringProvider();
    EXPECT_FALSE(VM::GP::localize("Locale", "none", out, 2));
    EXPECT_EQ("none", out);
}

}  // namespace
