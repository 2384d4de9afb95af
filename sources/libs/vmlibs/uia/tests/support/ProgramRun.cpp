/*
 * Starts a program with CreateProcessW, waits for it either blocked or while dispatching this
 * thread's messages, and records in a ProgramRun how it ended. A failing Win32 call leaves its
 * name, its GetLastError() code and the system's text in the run. describe turns the run into one
 * line, which exited and exitedWith attach to their gtest results whether they pass or fail.
 */
#include "ProgramRun.h"

#include "MessagePumping.h"

#include "vm/gp/Text.h"

#include <windows.h>

#include <cstdio>

namespace VM::UIA::Testing {
namespace {

// The system's text for the error, without its line break; empty when it has none.
std::string systemMessage(DWORD error) {
    wchar_t text[512] = {};
    // FormatMessageW returns 0 when it has no text, so the message is then empty and describe
    // leaves out the parentheses.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, 512, nullptr);
    std::wstring message(text, length);
    // System messages end in a line break, sometimes after a space; all of it is trimmed so the
    // text fits inside one line.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return GP::utf16ToUtf8(message);
}

void failWithLastError(ProgramRun& run, ProgramRun::Ending ending, const char* call) {
    run.ending = ending;
    run.call = call;
    // GetLastError is read first, so callers must call this right after the failing call, before
    // any other Windows call.
    run.error = GetLastError();
    run.errorText = systemMessage(run.error);
}

// Waits for the process, dispatching this thread's messages meanwhile if asked.
DWORD waitForExit(HANDLE process, int timeoutMilliseconds, Waiting waiting, const char*& call) {
    if (waiting == Waiting::Blocked) {
        call = "WaitForSingleObject";
        return WaitForSingleObject(process, static_cast<DWORD>(timeoutMilliseconds));
    }
    call = "MsgWaitForMultipleObjects";
    const DWORD deadline = GetTickCount() + static_cast<DWORD>(timeoutMilliseconds);
    for (;;) {
        // The time left is recomputed on every pass, so pumping messages does not lengthen the
        // wait; a deadline already past waits 0 ms.
        const int left = static_cast<int>(deadline - GetTickCount());
        const DWORD wait =
            MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(left > 0 ? left : 0), QS_ALLINPUT);
        // WAIT_OBJECT_0 + 1 means input arrived in the queue; the process ending, a timeout or
        // WAIT_FAILED is handed back to the caller.
        if (wait != WAIT_OBJECT_0 + 1)
            return wait;
        pumpMessages(0);
    }
}

}  // namespace

std::string ProgramRun::describe() const {
    const std::string quoted = "\"" + program + "\"";
    const auto failure = [this](const std::string& result) {
        return call + " " + result + " with error " + std::to_string(error) +
               (errorText.empty() ? "" : " (" + errorText + ")");
    };
    switch (ending) {
    case Ending::NotStarted:
        return "could not start " + quoted + ": " + failure("failed");
    case Ending::WaitFailed:
        return quoted + " did not end: " + failure("gave WAIT_FAILED");
    case Ending::TimedOut:
        return quoted + " did not end: WAIT_TIMEOUT after " + std::to_string(waitedMilliseconds) + " ms, then " +
               (terminated ? "terminated" : "still running after TerminateProcess");
    case Ending::NoExitCode:
        return quoted + " ended, but " + failure("failed");
    case Ending::Exited:
        break;
    }
    // Codes as large as an exception's or an HRESULT's read better in hex.
    if (exitCode > 0xFFFF) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(exitCode));
        return quoted + " exited with code " + std::to_string(exitCode) + " (" + hex + ")";
    }
    return quoted + " exited with code " + std::to_string(exitCode);
}

testing::AssertionResult ProgramRun::exited() const {
    // A success carries the description too, so the program's ending shows when the result is
    // printed.
    if (ending == Ending::Exited)
        return testing::AssertionSuccess() << describe();
    return testing::AssertionFailure() << describe();
}

testing::AssertionResult ProgramRun::exitedWith(std::uint32_t code) const {
    if (ending == Ending::Exited && exitCode == code)
        return testing::AssertionSuccess() << describe();
    return testing::AssertionFailure() << "expected exit code " << code << ", but " << describe();
}

ProgramRun notStarted(const std::wstring& program, const char* call) {
    ProgramRun run;
    failWithLastError(run, ProgramRun::Ending::NotStarted, call);
    run.program = GP::utf16ToUtf8(program);
    return run;
}

ProgramRun runProgram(const std::wstring& program, const std::wstring& arguments, int timeoutMilliseconds,
                      Waiting waiting) {
    // Quoting the program keeps a path with spaces as one argument.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // The program writes Wine's own error lines, which say why a start went wrong
    // inside it, into the test's output; this process's own debug settings stay.
    wchar_t saved[256] = {};
    // Returns 0 when the variable is unset; passing nullptr afterwards then removes it again.
    const DWORD savedLength = GetEnvironmentVariableW(L"WINEDEBUG", saved, 256);
    SetEnvironmentVariableW(L"WINEDEBUG", L"-all,err+all");
    const BOOL started =
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    // Saved before SetEnvironmentVariableW can overwrite the last error, and set again below so
    // notStarted reads the start's error.
    const DWORD startError = GetLastError();
    SetEnvironmentVariableW(L"WINEDEBUG", savedLength > 0 && savedLength < 256 ? saved : nullptr);
    if (!started) {
        SetLastError(startError);
        return notStarted(program, "CreateProcessW");
    }
    // Only the process handle is needed for the wait.
    CloseHandle(process.hThread);

    ProgramRun run;
    run.program = GP::utf16ToUtf8(program);
    const char* waitCall = nullptr;
    // waitForExit names the wait call it used, so a WAIT_FAILED reports that call.
    const DWORD wait = waitForExit(process.hProcess, timeoutMilliseconds, waiting, waitCall);
    if (wait == WAIT_OBJECT_0) {
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) {
            run.ending = ProgramRun::Ending::Exited;
            run.exitCode = code;
        } else {
            failWithLastError(run, ProgramRun::Ending::NoExitCode, "GetExitCodeProcess");
        }
    } else if (wait == WAIT_TIMEOUT) {
        run.ending = ProgramRun::Ending::TimedOut;
        // The requested timeout, not a measured time.
        run.waitedMilliseconds = timeoutMilliseconds;
        // Termination is asynchronous: the program is gone once its handle is signalled.
        run.terminated = TerminateProcess(process.hProcess, 1) &&
                         WaitForSingleObject(process.hProcess, kProgramWaitMilliseconds) == WAIT_OBJECT_0;
    } else {
        failWithLastError(run, ProgramRun::Ending::WaitFailed, waitCall);
        // After a failed wait the program is terminated without waiting for it to go.
        TerminateProcess(process.hProcess, 1);
    }
    // Every path after a successful start reaches this close.
    CloseHandle(process.hProcess);
    return run;
}

}  // namespace VM::UIA::Testing
