#include "XSession.h"

#include "MessagePumping.h"

#include <atomic>
#include <cstdio>
#include <random>

namespace VM::UIA::Testing {

bool runX(const std::string& commandLine) {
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
        return false;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    std::wstring dosPath = L"Z:";
    for (char c : statusFile)
        dosPath += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    int status = -1;
    const bool done = pumpUntil(
        [&] {
            std::FILE* f = _wfopen(dosPath.c_str(), L"r");
            if (!f)
                return false;
            if (std::fscanf(f, "%d", &status) != 1)
                status = -1;
            std::fclose(f);
            return true;
        },
        10000);
    DeleteFileW(dosPath.c_str());
    return done && status == 0;
}

std::string screenPoint(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

}  // namespace VM::UIA::Testing
