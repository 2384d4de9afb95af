#pragma once
// The test program's operator new, which can be told to fail once on the calling thread:
// for code whose only way to fail is an allocation.

namespace VM::TEST {

// The next allocation on this thread throws std::bad_alloc; later ones succeed again.
void failNextAllocation();
// Whether the failure asked for has happened.
bool allocationFailed();

}  // namespace VM::TEST
