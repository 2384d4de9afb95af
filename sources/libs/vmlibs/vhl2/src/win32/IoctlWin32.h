#pragma once
// The one overlapped I/O-control call through which every driver request goes.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace VM::VHL2 {

// The wait for a pending request when the caller gives no time-out, and for a cancelled
// one to finish.
constexpr uint32_t defaultIoctlTimeoutMs = 500;
constexpr uint32_t cancelSettleTimeoutMs = 500;

// What a request lends the driver: the OVERLAPPED (its hEvent a manual-reset event) and
// the buffer the answer is written into before it is copied to the caller (the input
// needs none: buffered requests copy it when they are sent). A request the driver still
// holds after its cancel abandons the slot: the driver may write into it at any later
// time, so its owner never reuses nor frees it.
struct tRequestSlot {
    OVERLAPPED overlapped{};
    std::vector<uint8_t> answer;
    bool abandoned = false;
};

// Sends a request on a handle opened for overlapped I/O through `slot` and waits up to
// timeoutMs (0: 500 ms) or until the abort handle is signalled. Returns a Windows error
// code, 0 for success. A cancelled request is waited for up to 500 ms more; one that is
// still not over abandons the slot, and an abandoned slot sends nothing again
// (ERROR_DEVICE_NOT_CONNECTED). Either way the caller's buffers are its own on return.
uint32_t overlappedIoctl(HANDLE device, tRequestSlot& slot, uint32_t code, const void* input, uint32_t inputSize,
                         void* output, uint32_t outputSize, uint32_t* bytesReturned, uint32_t timeoutMs,
                         const HANDLE* abortHandle);

// A request slot with its own event, for requests on a handle that has no registry.
class ScopedOverlapped {
public:
    ScopedOverlapped();
    ~ScopedOverlapped();  // an abandoned slot and its event are left to the driver
    ScopedOverlapped(const ScopedOverlapped&) = delete;
    ScopedOverlapped& operator=(const ScopedOverlapped&) = delete;

    tRequestSlot& get() { return *m_slot; }

private:
    tRequestSlot* m_slot;
};

}  // namespace VM::VHL2
