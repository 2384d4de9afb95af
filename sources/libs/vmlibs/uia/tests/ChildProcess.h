#pragma once
// Runs one disabled test of this executable in a second process, for tests
// that need another program on the other side (the clipboard, drag and drop).

#include <windows.h>

#include <string>

namespace UiaTest {

// The test runs with the environment variable set to the value; the answer is
// its exit code, or -1 when it could not be started or did not end in time.
inline int runTestInChildProcess(const std::wstring& testName, const wchar_t* variable, const std::wstring& value) {
    wchar_t executable[MAX_PATH];
    if (GetModuleFileNameW(nullptr, executable, MAX_PATH) == 0)
        return -1;
    std::wstring commandLine = L"\"" + std::wstring(executable) +
                               L"\" --gtest_brief=1 --gtest_also_run_disabled_tests --gtest_filter=" + testName;
    SetEnvironmentVariableW(variable, value.c_str());
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(executable, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &process);
    SetEnvironmentVariableW(variable, nullptr);
    if (!started)
        return -1;
    DWORD exitCode = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &exitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}

}  // namespace UiaTest
