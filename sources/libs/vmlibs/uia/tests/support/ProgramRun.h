#pragma once
// A program that a test starts and waits for, and how that ended: when a start
// or a wait goes wrong, the failing assertion says which call did and why.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace VM::UIA::Testing {

// How long a test waits for a program it started before giving it up.
constexpr int kProgramWaitMilliseconds = 20000;

struct ProgramRun {
    enum class Ending {
        NotStarted,  // a call before the program ran failed: `call`, `error`
        WaitFailed,  // the wait gave WAIT_FAILED: `call`, `error`
        TimedOut,    // WAIT_TIMEOUT after `waitedMilliseconds`; then the program was terminated
        NoExitCode,  // the program ended, but its exit code could not be read: `call`, `error`
        Exited,      // the program ended with `exitCode`
    };

    std::string program;  // as the description names it
    Ending ending = Ending::NotStarted;
    std::string call;
    std::uint32_t error = 0;  // the call's GetLastError()
    std::string errorText;    // the system's message for the error, when it has one
    int waitedMilliseconds = 0;
    bool terminated = false;  // a program that timed out is gone since
    std::uint32_t exitCode = 0;

    // One line: what happened to the program.
    std::string describe() const;
    // For gtest: the program ended, whatever its code; or why not.
    testing::AssertionResult exited() const;
    // For gtest: the program ended with the code; or how it ended instead.
    testing::AssertionResult exitedWith(std::uint32_t code) const;
};

// The run of a program that never started because `call` failed just now; reads
// GetLastError() at once.
ProgramRun notStarted(const std::wstring& program, const char* call);

enum class Waiting {
    Blocked,          // this thread answers nothing meanwhile
    PumpingMessages,  // this thread's messages are dispatched meanwhile (a program may send to its windows)
};

// Starts "program" arguments (searched for as CreateProcessW does) in the
// current directory and environment and waits up to the time for it to end; a
// program still running then is terminated.
ProgramRun runProgram(const std::wstring& program, const std::wstring& arguments, int timeoutMilliseconds,
                      Waiting waiting = Waiting::Blocked);

}  // namespace VM::UIA::Testing
