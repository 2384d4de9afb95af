/*
 * Tests the channel logger: which channels a mode and a set of enabled names let through, and how
 * an enabled write becomes one wide line. The fixture sends every line into a vector through
 * setOutput. Its TearDown clears the output, resets the mode to PlusOnly and calls exit, so mode,
 * names and callback do not carry into the next test. The last test uses no fixture and restores
 * the output itself.
 */
#include "vm/gp/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Log = VM::GP::Log;

class LogChannels : public ::testing::Test {
protected:
    // The lambda captures this, so TearDown must clear the output before the fixture dies;
    // otherwise the logger would keep calling into a destroyed object.
    void SetUp() override {
        Log::setOutput([this](const std::wstring& line) { lines.push_back(line); });
    }
    void TearDown() override {
        Log::setOutput(nullptr);
        Log::setMode(Log::Mode::PlusOnly);
        Log::exit();
    }

    // Passes an explicit length, so the logger writes exactly the string's bytes without relying
    // on a terminator.
    void write(const char* channel, const std::string& message) { Log::write(channel, message.data(), message.size()); }

    std::vector<std::wstring> lines;
};

TEST_F(LogChannels, GatingByModeAndEnabledNames) {
    // Seven matches no named mode, to show that an unknown mode behaves like PlusOnly.
    const auto modeOther = static_cast<Log::Mode>(7);
    // With names {"GP"}, "GP.VolumeInfo" passes because the name is followed by a dot, "GPX" does
    // not, and "--GP" fails because only one leading '-' is accepted.
    const struct {
        Log::Mode mode;
        std::set<std::string> names;
        const char* channel;
        bool enabled;
    } cases[] = {
        // Always on, whatever the mode.
        {Log::Mode::PlusOnly, {}, nullptr, true},
        {Log::Mode::PlusOnly, {}, "", true},
        {Log::Mode::PlusOnly, {}, "+GP.VolumeInfo.rescanInternal", true},
        {modeOther, {}, "+X", true},
        // Mode 0 and unknown modes: nothing else, listed or not.
        {Log::Mode::PlusOnly, {"GP"}, "GP", false},
        {Log::Mode::PlusOnly, {"GP"}, "-GP", false},
        {modeOther, {"GP"}, "GP", false},
        // Mode 1: listed names and their dotted sub-channels, with or without '-'.
        {Log::Mode::Listed, {"GP"}, "GP", true},
        {Log::Mode::Listed, {"GP"}, "GP.VolumeInfo", true},
        {Log::Mode::Listed, {"GP"}, "-GP.VolumeInfo", true},
        {Log::Mode::Listed, {"GP"}, "GPX", false},
        {Log::Mode::Listed, {"GP"}, "G", false},
        {Log::Mode::Listed, {"GP.VolumeInfo"}, "GP", false},
        {Log::Mode::Listed, {"GP.VolumeInfo"}, "GP.VolumeInfo.rescan", true},
        {Log::Mode::Listed, {"Net", "GP"}, "GP.X", true},
        {Log::Mode::Listed, {""}, "GP", false},
        {Log::Mode::Listed, {}, "GP", false},
        {Log::Mode::Listed, {"GP"}, "--GP", false},
        // Mode 2: everything without '-'; '-' channels only when listed.
        {Log::Mode::AllButMinus, {"Net"}, "-Net.Io", true},
        {Log::Mode::AllButMinus, {"Net"}, "-Netx", false},
        {Log::Mode::AllButMinus, {"Net"}, "Disk", true},
        {Log::Mode::AllButMinus, {"Net"}, "-Disk", false},
        {Log::Mode::AllButMinus, {}, "-", false},
    };
    // Each case sets both the mode and the names, so nothing from an earlier case carries over.
    for (const auto& c : cases) {
        Log::setMode(c.mode);
        Log::setEnabledNames(c.names);
        EXPECT_EQ(c.enabled, Log::isEnabled(c.channel))
            << "mode " << static_cast<int>(c.mode) << ", channel " << (c.channel ? c.channel : "null");
    }
}

// exit clears the enabled names but keeps the mode: afterwards "GP" is off in Listed mode, while
// "+GP" stays on.
TEST_F(LogChannels, ExitEmptiesTheEnabledNames) {
    Log::setMode(Log::Mode::Listed);
    Log::setEnabledNames({"GP"});
    ASSERT_TRUE(Log::isEnabled("GP"));
    Log::exit();
    EXPECT_FALSE(Log::isEnabled("GP"));
    EXPECT_TRUE(Log::isEnabled("+GP"));
}

// A leading '+' or '-' is dropped and the channel is followed by ": ". A null, empty or bare "+"
// channel leaves only the message. The bytes are converted from UTF-8, and a newline inside the
// message is kept, so that line ends with two newlines.
TEST_F(LogChannels, WritesOneLineWithTheChannelWithoutItsSign) {
    Log::setMode(Log::Mode::Listed);
    Log::setEnabledNames({"Net"});
    const struct {
        const char* channel;
        std::string message;
        std::wstring line;
    } cases[] = {
        {"+GP.VolumeInfo.rescanInternal", "x", L"GP.VolumeInfo.rescanInternal: x\n"},
        {nullptr, "x", L"x\n"},
        {"", "x", L"x\n"},
        {"+", "x", L"x\n"},
        {"-Net.Io", "x", L"Net.Io: x\n"},
        {"Net", "x", L"Net: x\n"},
        {"+GP", "", L"GP: \n"},
        {"+GP", "caf\xC3\xA9\n", L"GP: caf\u00E9\n\n"},
        {"+\xC3\xA9t\xC3\xA9", "x", L"\u00E9t\u00E9: x\n"},
    };
    for (const auto& c : cases) {
        lines.clear();
        write(c.channel, c.message);
        ASSERT_EQ(1u, lines.size()) << (c.channel ? c.channel : "null");
        EXPECT_EQ(c.line, lines[0]) << (c.channel ? c.channel : "null");
    }
}

// No mode is set here, so the default from TearDown applies and only the "+GP" writes appear.
// Length 3 takes "abc" out of "abcdef", and a null message with length 0 gives an empty message.
TEST_F(LogChannels, WritesOnlyTheGivenLengthAndNothingForDisabledChannels) {
    const char message[] = "abcdef";
    Log::write("+GP", message, 3);
    Log::write("+GP", nullptr, 0);
    write("GP", "x");
    write("-GP", "x");
    EXPECT_EQ((std::vector<std::wstring>{L"GP: abc\n", L"GP: \n"}), lines);
}

// captured is local, so the output must be cleared before it leaves scope. Lines written after
// that never reach the old callback, and only the first line is recorded.
TEST(LogDebuggerOutput, ClearingTheOutputSendsLinesBackToTheDebugger) {
    std::vector<std::wstring> captured;
    Log::setOutput([&captured](const std::wstring& line) { captured.push_back(line); });
    const char kept[] = "kept", debugger[] = "to the debugger";
    Log::write("+GP.LogTest", kept, std::strlen(kept));
    Log::setOutput(nullptr);
    Log::write("+GP.LogTest", debugger, std::strlen(debugger));
    Log::exit();
    EXPECT_EQ((std::vector<std::wstring>{L"GP.LogTest: kept\n"}), captured);
}

}  // namespace
