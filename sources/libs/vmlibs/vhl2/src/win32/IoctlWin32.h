#pragma once
// The one overlapped I/O-control call through which every driver request goes.

#include <windows.h>

#include <cstdint>

namespace VM::VHL2 {

// The wait for a pending request when the caller gives no time-out.
constexpr uint32_t defaultIoctlTimeoutMs = 500;

// Sends a request on a handle opened for overlapped I/O, using `overlapped` (whose hEvent
// must be a manual-reset event) and waits up to timeoutMs (0: 500 ms) or until the abort
// handle is signalled. Returns a Windows error code, 0 for success. A request that is
// cancelled has finished before this returns, so the buffers are the caller's again.
uint32_t overlappedIoctl(HANDLE device, OVERLAPPED& overlapped, uint32_t code,
                         const void* input, uint32_t inputSize, void* output,
                         uint32_t outputSize, uint32_t* bytesReturned, uint32_t timeoutMs,
                         const HANDLE* abortHandle);

// An OVERLAPPED with its own event, for requests on a handle that has no registry.
class ScopedOverlapped {
public:
    ScopedOverlapped();
    ~ScopedOverlapped();
    ScopedOverlapped(const ScopedOverlapped&) = delete;
    ScopedOverlapped& operator=(const ScopedOverlapped&) = delete;

    OVERLAPPED& get() { return overlapped; }

private:
    OVERLAPPED overlapped{};
};

}  // namespace VM::VHL2
