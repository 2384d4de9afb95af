#include "win32/IoctlWin32.h"

#include "vm/vhl2/DeviceDriverApi.h"
#include "vm/vhl2/DeviceLog.h"
#include "vm/vhl2/DriverRequests.h"

namespace VM::VHL2 {

namespace {

void logUsbDevice(const char* format, unsigned long value)
{
    if (logLevelThreshold <= 1 && isLogCategoryEnabled("USBDevice"))
        logMessage(1, format, "USBDevice", static_cast<int>(value));
}

// Cancels the request and waits until the driver has let go of the buffers and the
// OVERLAPPED: a cancelled request may still complete, writing into both.
void cancelAndSettle(DeviceDriverApi& api, HANDLE device, OVERLAPPED& overlapped)
{
    if (!api.cancelIo(device))
        logUsbDevice("%s: CancelIo (deviceIoControl) failed (GetLastError() == %dL)\n",
                     GetLastError());
    DWORD ignored = 0;
    api.getOverlappedResult(device, &overlapped, &ignored, TRUE);
}

}  // namespace

uint32_t overlappedIoctl(HANDLE device, OVERLAPPED& overlapped, uint32_t code,
                         const void* input, uint32_t inputSize, void* output,
                         uint32_t outputSize, uint32_t* bytesReturned, uint32_t timeoutMs,
                         const HANDLE* abortHandle)
{
    const DWORD waitMs = timeoutMs == 0 ? defaultIoctlTimeoutMs : timeoutMs;
    if (!ResetEvent(overlapped.hEvent))
        return GetLastError();

    DeviceDriverApi& api = deviceDriverApi();
    DWORD returned = 0;
    if (api.deviceIoControl(device, code, const_cast<void*>(input), inputSize, output,
                            outputSize, &returned, &overlapped)) {
        if (bytesReturned)
            *bytesReturned = returned;
        return 0;
    }

    const DWORD error = GetLastError();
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
        if (bytesReturned)
            *bytesReturned = transferred;
        return 0;
    }
    if (waited == WAIT_OBJECT_0 + 1) {
        cancelAndSettle(api, device, overlapped);
        return ERROR_CANCELLED;
    }
    logUsbDevice("%s: deviceIoControl timed out after %d ms)\n", waitMs);
    cancelAndSettle(api, device, overlapped);
    return waited;
}

ScopedOverlapped::ScopedOverlapped()
{
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

ScopedOverlapped::~ScopedOverlapped()
{
    if (overlapped.hEvent)
        CloseHandle(overlapped.hEvent);
}

}  // namespace VM::VHL2
