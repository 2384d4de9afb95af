#pragma once
// The runtime services' crash filter, installed for the length of the run
// function: it is the filter of the run function, of the message dispatch and
// of the event-timer tick, which all run inside it. The compiler has no
// structured-exception blocks, so the filter is the process's filter for
// exceptions that nothing else handles, and the previous one comes back after.

namespace VM::UIA::DETAIL {

class CrashFilterScope {
public:
    CrashFilterScope();
    ~CrashFilterScope();
    CrashFilterScope(const CrashFilterScope&) = delete;
    CrashFilterScope& operator=(const CrashFilterScope&) = delete;

private:
    void* m_previous;
};

}  // namespace VM::UIA::DETAIL
