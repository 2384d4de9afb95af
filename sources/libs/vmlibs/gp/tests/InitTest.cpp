/*
 * Tests the library-wide start-up: VM::GP::init takes an application code and display name and
 * brings up shared services, and VM::GP::exit shuts them all down again. After init, the tests
 * expect system info, the standard file-type group, a device-notification window, the volume list
 * and COM on the calling thread. After exit, each must be gone. The fixture saves the application
 * code and name and restores them after calling exit, since start-up changes them for the whole
 * process. Further tests cover display-name handling, provider teardown order and the assertion
 * raised by a second init.
 */
#include "vm/gp/Init.h"

#include "vm/gp/Application.h"
#include "vm/gp/FileTypes.h"
#include "vm/gp/Localize.h"
#include "vm/gp/Log.h"
#include "vm/gp/MessageBox.h"
#include "vm/gp/SystemInfo.h"
#include "vm/gp/VolumeInfo.h"

#include "OwnWindow.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr std::uint32_t codeVMQ7 = 0x564D5137;  // "VMQ7"
const wchar_t* const windowName = L"VM-VMQ7-DeviceNotificationWindow";

// Start-up changes the process-wide application identity; put it back afterwards.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedCode = VM::GP::applicationCode();
        m_savedName = VM::GP::applicationName();
    }
    void TearDown() override {
        // exit runs first, so a test that fails midway still stops every service before the next
        // test starts.
        VM::GP::exit();
        VM::GP::setApplicationCode(m_savedCode);
        VM::GP::setApplicationName(m_savedName.c_str());
    }

private:
    std::uint32_t m_savedCode = 0;
    std::string m_savedName;
};

// Whether COM was already started on this thread; leaves it as it was.
bool comStartedHere() {
    // CoInitialize returns S_FALSE when COM is already started on the thread. Any successful
    // result must be balanced by CoUninitialize, which is why the probe undoes it. Either way the
    // thread's COM state stays as it was.
    const HRESULT result = CoInitialize(nullptr);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result == S_FALSE;
}

TEST_F(StartUpTest, StartsEveryServiceAndExitStopsThemAll) {
    ASSERT_TRUE(VM::GP::isStopped());
    // The test relies on nothing else having started COM on this thread. Otherwise, the later
    // checks that exit stopped COM would prove nothing.
    ASSERT_FALSE(comStartedHere());

    ASSERT_TRUE(VM::GP::init(codeVMQ7, "ORVEX MARVOLT Q7 UPDATER"));
    EXPECT_EQ(codeVMQ7, VM::GP::applicationCode());
    EXPECT_EQ("ORVEX MARVOLT Q7 UPDATER", VM::GP::applicationName());
    EXPECT_FALSE(VM::GP::isStopped());
    EXPECT_NE(0, VM::GP::systemInfo().logicalProcessors);
    EXPECT_NE(nullptr, VM::GP::FileTypes::standardGroup(0));
    EXPECT_NE(nullptr, VM::GP::TEST::ownWindowTitled(windowName));
    EXPECT_FALSE(VM::GP::VolumeInfo::volumes().empty());
    EXPECT_TRUE(comStartedHere());

    VM::GP::Log::setMode(VM::GP::Log::Mode::Listed);
    // In Listed mode, a name is enabled only if it is in the list set here.
    VM::GP::Log::setEnabledNames({"Q7"});
    EXPECT_TRUE(VM::GP::Log::isEnabled("Q7"));

    VM::GP::exit();
    EXPECT_TRUE(VM::GP::isStopped());
    EXPECT_EQ(nullptr, VM::GP::FileTypes::standardGroup(0));
    EXPECT_EQ(nullptr, VM::GP::TEST::ownWindowTitled(windowName));
    EXPECT_TRUE(VM::GP::VolumeInfo::volumes().empty());
    EXPECT_FALSE(comStartedHere());
    // exit also forgets the enabled log names set above.
    EXPECT_FALSE(VM::GP::Log::isEnabled("Q7"));
    VM::GP::Log::setMode(VM::GP::Log::Mode::PlusOnly);

    // A later start-up works again.
    ASSERT_TRUE(VM::GP::init(codeVMQ7, nullptr));
    EXPECT_NE(nullptr, VM::GP::TEST::ownWindowTitled(windowName));
}

TEST_F(StartUpTest, DisplayNameIsKeptWhenNullAndCutTo255Bytes) {
    VM::GP::setApplicationName("Velmora");
    // A null name keeps the name already set instead of clearing it.
    ASSERT_TRUE(VM::GP::init(codeVMQ7, nullptr));
    EXPECT_EQ("Velmora", VM::GP::applicationName());
    // exit is needed before the next init, because a second init without exit is an assertion
    // failure.
    VM::GP::exit();

    const std::string longName(300, 'n');
    ASSERT_TRUE(VM::GP::init(codeVMQ7, longName.c_str()));
    // The 300-byte name is stored as its first 255 bytes.
    EXPECT_EQ(longName.substr(0, 255), VM::GP::applicationName());
}

TEST_F(StartUpTest, ExitWithoutStartUpIsHarmless) {
    // Two exits with no init must both pass quietly and leave COM and the window absent.
    VM::GP::exit();
    VM::GP::exit();
    EXPECT_TRUE(VM::GP::isStopped());
    EXPECT_FALSE(comStartedHere());
    EXPECT_EQ(nullptr, VM::GP::TEST::ownWindowTitled(windowName));
}

TEST_F(StartUpTest, ExitShutsDownAndDestroysTheLocalizedStringProvider) {
    struct Provider : VM::GP::LocalizedStringProvider {
        std::string* journal;
        explicit Provider(std::string* j) : journal(j) {}
        // Each hook appends to the journal, so the test can check both which hooks ran and their
        // order.
        ~Provider() override { *journal += "destroyed;"; }
        bool lookup(const char*, std::string&, int) override { return false; }
        void shutdown() override { *journal += "shutdown;"; }
    };
    std::string journal;
    ASSERT_TRUE(VM::GP::init(codeVMQ7, nullptr));
    // The registry takes ownership of the provider. The journal string outlives it because exit,
    // which destroys the provider, runs before the test scope ends.
    VM::GP::installLocalizedStringProvider(std::make_unique<Provider>(&journal));
    VM::GP::exit();
    // shutdown must run before the destructor.
    EXPECT_EQ("shutdown;destroyed;", journal);
}

TEST(StartUpDeathTest, ASecondStartUpIsAnAssertionFailureNamingInitGpLine55) {
    // The block runs in a child process. The handler echoes the message box text to stderr, so the
    // regex can match it, and answers OK so no box waits for a user.
    EXPECT_EXIT(
        {
            VM::GP::setMessageBoxHandler([](const std::string& text, VM::GP::MessageBoxButtons,
                                            VM::GP::MessageBoxAnswer, VM::GP::MessageBoxIcon, const char*) {
                std::fprintf(stderr, "[box:%s]", text.c_str());
                return VM::GP::MessageBoxAnswer::OK;
            });
            VM::GP::init(codeVMQ7, nullptr);
            VM::GP::init(codeVMQ7, nullptr);
        },
        ::testing::ExitedWithCode(1), "\\[box:Error init_gp:55\\]");
}

}  // namespace
