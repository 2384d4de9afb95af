#pragma once
// The state the test driver keeps: one bus (the root-enumerated device) and on it at most
// one controller unit, shown by a physical device object per appearance on the bus.

extern "C" {
#include <ddk/wdm.h>
// Not in wdm.h; exported by the kernel.
NTSTATUS NTAPI ZwWaitForSingleObject(HANDLE object, BOOLEAN alertable, PLARGE_INTEGER timeout);
}

#include "vm/vhl2drv/ControlRequests.h"
#include "vm/vhl2sim/DfuFunction.h"

namespace VM::VHL2::SIM::DRIVER {

constexpr ULONG poolTag = 0x53375171;  // "qQ7S" in pool dumps

// One appearance of the unit on the bus (a PDO's extension). Both extensions begin with
// isBus, which tells the dispatch routines which of the two a device object carries.
struct tFace {
    bool isBus;    // false: this is a unit's PDO
    bool gone;     // left the bus: reported missing, requests fail
    bool removed;  // had its IRP_MN_REMOVE_DEVICE while still on the bus
    bool started;
    bool dfuMode;
    uint16_t vendorId;
    uint16_t productId;
    uint16_t bcdDevice;
    uint16_t serialNumber[maxIdentityText];
    UNICODE_STRING dfuLink;
    UNICODE_STRING usbLink;
};

// The controller: identity, DFU function, the image it received.
struct tUnit {
    bool plugged;
    tPlug identity;
    tFaults faults;
    DfuFunction dfu;
    uint8_t* image;  // the download in progress
    uint32_t imageLength;
    uint8_t* lastImage;  // the last one received whole
    uint32_t lastImageLength;
    uint32_t imageCapacity;  // of each buffer
    bool imageOverflow;
    uint32_t completed;
    uint32_t cancelled;
    uint32_t arrivals;
};

struct tBus {
    bool isBus;  // true: the FDO's extension
    DEVICE_OBJECT* fdo;
    DEVICE_OBJECT* pdo;  // the root-enumerated device below it
    UNICODE_STRING controlLink;
    KSPIN_LOCK lock;        // guards everything below
    LIST_ENTRY queue;       // pending unit requests, in arrival order
    DEVICE_OBJECT* face;    // the unit's PDO on the bus now, if any
    uint64_t arrivalDueMs;  // the unit comes back on the bus then (0: not away)
    bool arrivalDfuMode;
    uint32_t faceCount;  // names the PDOs
    tUnit unit;
    KEVENT wake;
    HANDLE worker;
    bool stopping;
};

extern tBus* g_bus;
// Guards g_bus itself: a cancel routine may run while the bus is being removed.
extern KSPIN_LOCK g_busLock;

uint64_t nowMs();
NTSTATUS statusFromError(uint32_t error);

// Unit faces (UnitFace.cpp).
DEVICE_OBJECT* createFace(DRIVER_OBJECT* driver, tBus& bus, bool dfuMode);
NTSTATUS facePnp(DEVICE_OBJECT* device, IRP* irp);
void deleteFace(DEVICE_OBJECT* device);
// Answers a request, with the bus lock held; tells what the unit does on the bus after.
DfuFunction::eAfter answerRequest(tBus& bus, tFace& face, IRP* irp);
void resetImage(tUnit& unit);

// Requests and the worker (Requests.cpp).
NTSTATUS queueRequest(tBus& bus, DEVICE_OBJECT* device, IRP* irp);
// Takes the unit off the bus (with the lock held): its queued requests fail, the bus is
// asked to drop the PDO, and it comes back after delayMs in dfuMode unless it vanished.
void leaveBus(tBus& bus, LIST_ENTRY& failed, bool returns, bool dfuMode, uint32_t delayMs);
void completeList(LIST_ENTRY& list);
NTSTATUS startWorker(tBus& bus);
void stopWorker(tBus& bus);

}  // namespace VM::VHL2::SIM::DRIVER
