#include "XSession.h"

#include "MessagePumping.h"
#include "ProgramRun.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace VM::UIA::Testing {

testing::AssertionResult runX(const std::string& commandLine) {
    // Wine starts Unix programs without a process handle: the shell leaves
    // the exit status in a file, which is the sign that the command is done.
    // Wine's process ids repeat across the wineservers of test runs side by side: a
    // random part keeps their status files apart.
    static const unsigned run = std::random_device{}();
    static std::atomic<int> counter{0};
    const std::string statusFile = "/tmp/q7-x-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(run) +
                                   "-" + std::to_string(++counter);
    // The child's output must not reach ours: the test's own stdout would be lost.
    const std::string script = "exec </dev/null >/dev/null 2>&1; " + commandLine + "; echo $? > " + statusFile +
                               ".part; mv " + statusFile + ".part " + statusFile;
    std::wstring command = L"/bin/sh -c \"";
    for (char c : script)
        command += static_cast<wchar_t>(c);
    command += L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(L"Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return testing::AssertionFailure()
               << notStarted(L"/bin/sh", "CreateProcessW").describe() << " for `" << commandLine << "`";
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    std::wstring dosPath = L"Z:";
    for (char c : statusFile)
        dosPath += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    constexpr int kWaitMilliseconds = 10000;
    bool read = false;
    int status = 0;
    const bool done = pumpUntil(
        [&] {
            std::FILE* f = _wfopen(dosPath.c_str(), L"r");
            if (!f)
                return false;
            read = std::fscanf(f, "%d", &status) == 1;
            std::fclose(f);
            return true;
        },
        kWaitMilliseconds);
    DeleteFileW(dosPath.c_str());
    if (!done)
        return testing::AssertionFailure()
               << "`" << commandLine << "` left no exit status within " << kWaitMilliseconds << " ms";
    if (!read)
        return testing::AssertionFailure() << "`" << commandLine << "` left a status file without a number";
    if (status != 0)
        return testing::AssertionFailure() << "`" << commandLine << "` exited with status " << status;
    return testing::AssertionSuccess();
}

std::string screenPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

}  // namespace VM::UIA::Testing
