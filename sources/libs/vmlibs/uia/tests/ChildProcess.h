#pragma once
// Runs one disabled test of this executable in a second process, for tests
// that need another program on the other side (the clipboard, drag and drop).

#include "ProgramRun.h"

#include <windows.h>

#include <string>

namespace UiaTest {

// The test runs with the environment variable set to the value.
inline VM::UIA::Testing::ProgramRun
runTestInChildProcess(const std::wstring& testName, const wchar_t* variable, const std::wstring& value,
                      int timeoutMilliseconds = VM::UIA::Testing::kProgramWaitMilliseconds) {
    wchar_t executable[MAX_PATH];
    if (GetModuleFileNameW(nullptr, executable, MAX_PATH) == 0)
        return VM::UIA::Testing::notStarted(L"this test program", "GetModuleFileNameW");
    SetEnvironmentVariableW(variable, value.c_str());
    const VM::UIA::Testing::ProgramRun run = VM::UIA::Testing::runProgram(
        executable, L"--gtest_brief=1 --gtest_also_run_disabled_tests --gtest_filter=" + testName, timeoutMilliseconds);
    SetEnvironmentVariableW(variable, nullptr);
    return run;
}

}  // namespace UiaTest
