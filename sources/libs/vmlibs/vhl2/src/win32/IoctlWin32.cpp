/*
 * Sends one driver request overlapped and turns every outcome into a Windows error code. The
 * answer lands in the slot's own buffer and is copied to the caller's only once the request is
 * over. A cancelled request that the driver completes later therefore writes into the slot, not
 * into memory the caller has reclaimed. On abort or time-out the request is cancelled and waited
 * for. A slot the driver still holds is marked abandoned; after that overlappedIoctl refuses it
 * and ScopedOverlapped never frees it.
 */
#include "win32/IoctlWin32.h"

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceLog.h"
#include "vm/vhl2/DriverRequests.h"

#include <algorithm>
#include <cstring>

namespace VM::VHL2 {

namespace {

void logUsbDevice(const char* format, unsigned long value) {
    // This logs only at threshold 1 or below with the USBDevice category enabled. The category
    // name fills the format's %s and the value fills its %d.
    if (logLevelThreshold <= 1 && isLogCategoryEnabled("USBDevice"))
        logMessage(1, format, "USBDevice", static_cast<int>(value));
}

// Cancels the request and waits, bounded, until the driver has let go of the slot: a
// cancelled request may still complete, writing into it. A driver that keeps it past the
// wait may hold it for ever; the slot is then abandoned.
void cancelAndSettle(DeviceDriverApi& api, HANDLE device, tRequestSlot& slot) {
    if (!api.cancelIo(device))
        logUsbDevice("%s: CancelIo (deviceIoControl) failed (GetLastError() == %dL)\n", GetLastError());
    WaitForSingleObject(slot.overlapped.hEvent, cancelSettleTimeoutMs);
    DWORD ignored = 0;
    // ERROR_IO_INCOMPLETE after the bounded wait means the driver still owns the OVERLAPPED and
    // the answer buffer.
    if (!api.getOverlappedResult(device, &slot.overlapped, &ignored, FALSE) && GetLastError() == ERROR_IO_INCOMPLETE)
        slot.abandoned = true;
}

void copyAnswer(const tRequestSlot& slot, DWORD transferred, void* output, uint32_t outputSize,
                uint32_t* bytesReturned) {
    // The count is clamped to the caller's size, because the slot buffer may be larger from an
    // earlier, bigger request.
    transferred = std::min<DWORD>(transferred, outputSize);
    if (transferred != 0)
        std::memcpy(output, slot.answer.data(), transferred);
    if (bytesReturned)
        *bytesReturned = transferred;
}

}  // namespace

uint32_t overlappedIoctl(HANDLE device, tRequestSlot& slot, uint32_t code, const void* input, uint32_t inputSize,
                         void* output, uint32_t outputSize, uint32_t* bytesReturned, uint32_t timeoutMs,
                         const HANDLE* abortHandle) {
    if (slot.abandoned)
        return ERROR_DEVICE_NOT_CONNECTED;
    OVERLAPPED& overlapped = slot.overlapped;
    const DWORD waitMs = timeoutMs == 0 ? defaultIoctlTimeoutMs : timeoutMs;
    // The event is manual-reset, so it must be cleared before reuse; a stale signal would
    // otherwise end the next wait at once.
    if (!ResetEvent(overlapped.hEvent))
        return GetLastError();
    // The buffer only grows: after a 64-byte answer, a later 8-byte request reuses it as it is.
    if (slot.answer.size() < outputSize)
        slot.answer.resize(outputSize);

    DeviceDriverApi& api = deviceDriverApi();
    DWORD returned = 0;
    if (api.deviceIoControl(device, code, const_cast<void*>(input), inputSize,
                            outputSize ? slot.answer.data() : nullptr, outputSize, &returned, &overlapped)) {
        copyAnswer(slot, returned, output, outputSize, bytesReturned);
        return 0;
    }

    const DWORD error = GetLastError();
    // Only the code equal to ioctlGenFailureIsSuccess treats ERROR_GEN_FAILURE as success, and
    // then no bytes are copied and bytesReturned is left unchanged.
    if (error == ERROR_GEN_FAILURE)
        return code == ioctlGenFailureIsSuccess ? 0 : error;
    if (error != ERROR_IO_PENDING)
        return error;

    DWORD waited;
    if (abortHandle) {
        const HANDLE handles[2] = {overlapped.hEvent, *abortHandle};
        waited = WaitForMultipleObjects(2, handles, FALSE, waitMs);
    } else {
        waited = WaitForSingleObject(overlapped.hEvent, waitMs);
    }

    if (waited == WAIT_OBJECT_0) {
        DWORD transferred = 0;
        if (!api.getOverlappedResult(device, &overlapped, &transferred, FALSE))
            return GetLastError();
        copyAnswer(slot, transferred, output, outputSize, bytesReturned);
        return 0;
    }
    if (waited == WAIT_OBJECT_0 + 1) {
        cancelAndSettle(api, device, slot);
        return ERROR_CANCELLED;
    }
    logUsbDevice("%s: deviceIoControl timed out after %d ms)\n", waitMs);
    cancelAndSettle(api, device, slot);
    // The raw wait result is returned as the error code, so a time-out yields WAIT_TIMEOUT.
    return waited;
}

ScopedOverlapped::ScopedOverlapped() : m_slot(new tRequestSlot) {
    m_slot->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ScopedOverlapped::~ScopedOverlapped() {
    if (m_slot->abandoned)
        return;  // left to the driver, which may still complete the request
    if (m_slot->overlapped.hEvent)
        CloseHandle(m_slot->overlapped.hEvent);
    delete m_slot;
}

}  // namespace VM::VHL2
