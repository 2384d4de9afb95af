// A program a test starts that does not run as it should: the failing assertion
// says how it ended, so a failure seen once can be told from another.

#include "ChildProcess.h"
#include "ProgramRun.h"
#include "XSession.h"

#include "vm/gp/Module.h"
#include "vm/gp/Text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using VM::UIA::Testing::runProgram;
using VM::UIA::Testing::runX;

constexpr const wchar_t* kChildVariable = L"Q7_PROGRAM_RUN_CHILD";
const wchar_t* const kChildTest = L"ProgramRunChild.DISABLED_DoesAsTold";

struct FailedRun {
    const char* name;
    std::function<testing::AssertionResult()> assertion;  // as a test would make it
    testing::Matcher<const std::string&> says;            // its message
};

std::string thisProgram() { return VM::GP::utf16ToUtf8(VM::GP::moduleFileName()); }

std::wstring missingProgram() {
    return (std::filesystem::path(VM::GP::moduleFileName()).parent_path() / "no-such-program.exe").wstring();
}

const std::vector<FailedRun>& failedRuns() {
    using testing::AllOf;
    using testing::EndsWith;
    using testing::Eq;
    using testing::StartsWith;
    static const std::vector<FailedRun> cases = {
        // The system's text for the error follows in brackets.
        {"a missing program",
         [] { return runProgram(missingProgram(), L"", VM::UIA::Testing::kProgramWaitMilliseconds).exitedWith(0); },
         AllOf(StartsWith("expected exit code 0, but could not start \"" + VM::GP::utf16ToUtf8(missingProgram()) +
                          "\": CreateProcessW failed with error 2 ("),
               EndsWith(")"))},
        {"a program that exits at once with 7",
         [] { return UiaTest::runTestInChildProcess(kChildTest, kChildVariable, L"exit 7").exitedWith(0); },
         Eq("expected exit code 0, but \"" + thisProgram() + "\" exited with code 7")},
        // It never ends by itself, however fast the machine.
        {"a program still running when the wait is over",
         [] { return UiaTest::runTestInChildProcess(kChildTest, kChildVariable, L"wait forever", 50).exitedWith(0); },
         Eq("expected exit code 0, but \"" + thisProgram() +
            "\" did not end: WAIT_TIMEOUT after 50 ms, then terminated")},
        {"a command of the X session that exits 3", [] { return runX("(exit 3)"); },
         Eq("`(exit 3)` exited with status 3")},
    };
    return cases;
}

TEST(ProgramRun, AnAssertionOnARunThatWentWrongSaysHowItEnded) {
    for (const FailedRun& c : failedRuns()) {
        SCOPED_TRACE(c.name);
        const testing::AssertionResult result = c.assertion();
        EXPECT_FALSE(result);
        EXPECT_THAT(std::string(result.message()), c.says);
    }
}

// What the tests above start: ends with the code or waits forever, as the
// variable says.
TEST(ProgramRunChild, DISABLED_DoesAsTold) {
    const wchar_t* told = _wgetenv(kChildVariable);
    ASSERT_NE(nullptr, told);
    if (std::wstring(told) == L"exit 7")
        ExitProcess(7);
    ASSERT_EQ(std::wstring(L"wait forever"), told);
    WaitForSingleObject(CreateEventW(nullptr, TRUE, FALSE, nullptr), INFINITE);
}

}  // namespace
