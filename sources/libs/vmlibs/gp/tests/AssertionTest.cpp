/*
 * Checks assertionFailed in both of its modes. By default it runs the before-box hook, shows one
 * OK box through the message-box handler, runs the before-exit hook and exits with code 1; a
 * failure raised while that box is up exits at once with code 3. In throw mode it throws
 * Assertion::exception, which keeps the file and message only if they pass an ASCII and length
 * rule. The fatal cases run in a child process through EXPECT_EXIT, so the handler prints the box
 * to stderr, where the expected text is matched.
 */
#include "vm/gp/Assertion.h"

#include "vm/gp/MessageBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Answers the fatal box on stderr, where the death test reads it, instead of on screen.
VM::GP::MessageBoxAnswer boxToStderr(const std::string& text, VM::GP::MessageBoxButtons buttons,
                                     VM::GP::MessageBoxAnswer defaultAnswer, VM::GP::MessageBoxIcon icon,
                                     const char* caption) {
    // Prints the text and every argument in one bracket so a test can match the whole box, then
    // answers OK as a user would.
    std::fprintf(stderr, "[box:%s|buttons %d|default %d|icon %d|caption %s]", text.c_str(), static_cast<int>(buttons),
                 static_cast<int>(defaultAnswer), static_cast<int>(icon), caption ? caption : "none");
    return VM::GP::MessageBoxAnswer::OK;
}

class FatalAssertion : public ::testing::Test {
protected:
    // Installed before each test so no real box appears.
    void SetUp() override { VM::GP::setMessageBoxHandler(boxToStderr); }
    // Removes the handler and both hooks so later tests get the defaults again.
    void TearDown() override {
        VM::GP::setMessageBoxHandler(nullptr);
        VM::GP::Assertion::setHookBeforeBox(nullptr);
        VM::GP::Assertion::setHookBeforeExit(nullptr);
    }
};

TEST_F(FatalAssertion, ShowsOneOkBoxWithoutIconOrCaptionThenExitsWithCode1) {
    // A non-ASCII file shows as (null), and a non-ASCII message is left out entirely, so "Error
    // a.c:7" is followed at once by the closing bar.
    const struct {
        const char* file;
        const char* message;
        std::string shown;
    } cases[] = {
        {"a.c", nullptr, "[box:Error a.c:7|buttons 0|default 0|icon 0|caption none]"},
        {"a.c", "broken", "[box:Error a.c:7\n\nbroken|"},
        {"\x80.c", "broken", "[box:Error (null):7\n\nbroken|"},
        {"a.c", "caf\xC3\xA9", "[box:Error a.c:7|"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(VM::GP::assertionFailed(c.file, 7, c.message), ::testing::ExitedWithCode(1), HasSubstr(c.shown));
}

TEST_F(FatalAssertion, RunsTheHooksAroundTheBoxAndFlushesStdioBeforeExit) {
    VM::GP::Assertion::setHookBeforeBox([] { std::fputs("[before box]", stderr); });
    VM::GP::Assertion::setHookBeforeExit([] { std::fputs("[before exit]", stderr); });
    // The expected text fixes the order: earlier output, the before-box hook, the box, then the
    // before-exit hook.
    EXPECT_EXIT(
        {
            // Fully buffered: only closing the streams gets this out before the process ends.
            std::setvbuf(stderr, nullptr, _IOFBF, 4096);
            std::fputs("[buffered]", stderr);
            VM::GP::assertionFailed("a.c", 7, nullptr);
        },
        ::testing::ExitedWithCode(1),
        HasSubstr("[buffered][before box][box:Error a.c:7|"
                  "buttons 0|default 0|icon 0|caption none][before exit]"));
}

TEST_F(FatalAssertion, AFailureWhileTheBoxIsUpStopsAtOnceWithoutASecondBox) {
    VM::GP::Assertion::setHookBeforeExit([] { std::fputs("[before exit]", stderr); });
    VM::GP::setMessageBoxHandler([](const std::string& text, VM::GP::MessageBoxButtons, VM::GP::MessageBoxAnswer,
                                    VM::GP::MessageBoxIcon, const char*) {
        std::fprintf(stderr, "[box:%s]", text.c_str());
        std::fflush(stderr);  // the process ends without closing its streams
        // As from a window procedure running inside the box's message loop.
        VM::GP::assertionFailed("b.c", 9, nullptr);
        return VM::GP::MessageBoxAnswer::OK;
    });
    // Exit code 3, not 1, marks the nested failure; neither a box for b.c nor the before-exit hook
    // may appear.
    EXPECT_EXIT(VM::GP::assertionFailed("a.c", 7, nullptr), ::testing::ExitedWithCode(3),
                AllOf(HasSubstr("[box:Error a.c:7]"), Not(HasSubstr("b.c")), Not(HasSubstr("[before exit]"))));
}

// The text is "Error file:line", plus a blank line and the message when the message is not null,
// even if it is empty; a null file shows as (null).
TEST(FatalBoxText, NamesFileAndLineThenTheMessageAndIsCutAt1023Bytes) {
    const std::string longMessage(2000, 'm');
    const struct {
        const char* file;
        int line;
        const char* message;
        std::string text;
    } cases[] = {
        {"a.c", 7, nullptr, "Error a.c:7"},
        {"a.c", 7, "broken", "Error a.c:7\n\nbroken"},
        {"a.c", 7, "", "Error a.c:7\n\n"},
        {nullptr, -3, nullptr, "Error (null):-3"},
        {"", 0, nullptr, "Error :0"},
        {"a.c", 7, longMessage.c_str(), ("Error a.c:7\n\n" + longMessage).substr(0, 1023)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, VM::GP::DETAIL::fatalBoxText(c.file, c.line, c.message)) << c.text.substr(0, 20);
}

class ThrowMode : public ::testing::Test {
protected:
    // Switched off again in TearDown so the other tests take the fatal path.
    void SetUp() override { VM::GP::Assertion::setThrowMode(true); }
    void TearDown() override { VM::GP::Assertion::setThrowMode(false); }

    // Returns the caught exception by value, so the copy outlives the catch block.
    static VM::GP::Assertion::exception caught(const char* file, int line, const char* message) {
        try {
            VM::GP::assertionFailed(file, line, message);
        } catch (const VM::GP::Assertion::exception& e) {
            return e;
        }
    }
};

TEST_F(ThrowMode, ThrowsWithTheTextsThatPassTheAsciiAndLengthRule) {
    const std::string longest(1023, 'x');
    const std::string tooLong(1024, 'x');
    const struct {
        const char* text;
        bool kept;
    } cases[] = {
        {"a.c", true},  {"", true},       {longest.c_str(), true}, {tooLong.c_str(), false}, {"caf\xC3\xA9.c", false},
        {"\x7F", true}, {nullptr, false},
    };
    for (const auto& c : cases) {
        const auto asFile = caught(c.text, 7, nullptr);
        // EXPECT_EQ on const char* compares pointers, so a kept text must be the caller's own
        // pointer, not a copy.
        EXPECT_EQ(c.kept ? c.text : nullptr, asFile.file());
        EXPECT_EQ(7, asFile.line());
        EXPECT_EQ(nullptr, asFile.message());

        const auto asMessage = caught("a.c", 7, c.text);
        EXPECT_EQ(c.kept ? c.text : nullptr, asMessage.message());
    }
}

TEST_F(ThrowMode, WhatNamesFileLineAndMessage) {
    const struct {
        const char* file;
        const char* message;
        const char* text;
    } cases[] = {
        {"a.c", nullptr, "Assertion in a.c:7"},
        {"a.c", "broken", "Assertion in a.c:7 broken"},
        {"\xFF", "broken", "Assertion in (null):7 broken"},
    };
    // Format "Assertion in file:line", then a space and the message when there is one; a refused
    // file shows as (null).
    for (const auto& c : cases)
        EXPECT_STREQ(c.text, caught(c.file, 7, c.message).what());
}

TEST_F(ThrowMode, EachExceptionKeepsItsOwnTextAndCopiesShareTheCallersTexts) {
    const auto first = caught("a.c", 1, "first");
    const char* firstText = first.what();
    const auto second = caught("b.c", 2, "second");
    EXPECT_STREQ("Assertion in b.c:2 second", second.what());
    // The first what() pointer still reads its own text after a second exception, so the text is
    // held per exception.
    EXPECT_STREQ("Assertion in a.c:1 first", firstText);

    const VM::GP::Assertion::exception copy = first;
    // Pointer equality: a copy shares the caller's file and message pointers.
    EXPECT_EQ(first.file(), copy.file());
    EXPECT_EQ(first.message(), copy.message());
    EXPECT_STREQ(first.what(), copy.what());
}

TEST_F(ThrowMode, WhatIsBoundedTo1023Bytes) {
    const std::string message(1023, 'm');
    // "Assertion in a.c:7 " is 19 bytes, so of the 1023 m only 1004 fit before the cut.
    const std::string text = caught("a.c", 7, message.c_str()).what();
    EXPECT_EQ(1023u, text.size());
    EXPECT_EQ(0u, text.find("Assertion in a.c:7 mmm"));
}

}  // namespace
