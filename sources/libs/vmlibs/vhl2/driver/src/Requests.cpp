// Unit requests are always left pending and completed by the driver's worker thread, in
// order, when their delay has passed; a cancelled one completes as cancelled at once.

#include "DriverState.h"

namespace VM::VHL2::SIM::DRIVER {

namespace {

// Set in each queued request's driver context: the face it came through, when it is due.
DEVICE_OBJECT* faceOf(IRP* irp) { return static_cast<DEVICE_OBJECT*>(irp->Tail.Overlay.DriverContext[0]); }

uint64_t dueOf(IRP* irp) { return uint64_t(ULONG_PTR(irp->Tail.Overlay.DriverContext[1])); }

IRP* irpOf(LIST_ENTRY* entry) { return CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry); }

void NTAPI cancelRequest(DEVICE_OBJECT*, IRP* irp) {
    IoReleaseCancelSpinLock(irp->CancelIrql);
    KIRQL irql;
    KeAcquireSpinLock(&g_busLock, &irql);
    // Without its bus the request is on no queue: a removed bus took every request off
    // its queue (re-linking each to itself) before it went.
    if (tBus* bus = g_bus) {
        KIRQL busIrql;
        KeAcquireSpinLock(&bus->lock, &busIrql);
        // The worker re-links a request it took off the queue to itself, so this is harmless.
        RemoveEntryList(&irp->Tail.Overlay.ListEntry);
        ++bus->unit.cancelled;
        KeReleaseSpinLock(&bus->lock, busIrql);
    }
    KeReleaseSpinLock(&g_busLock, irql);
    irp->IoStatus.Status = STATUS_CANCELLED;
    irp->IoStatus.Information = 0;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// Takes a request off the queue unless its cancel routine owns it already.
bool takeOff(IRP* irp) {
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    InitializeListHead(&irp->Tail.Overlay.ListEntry);
    return IoSetCancelRoutine(irp, nullptr) != nullptr;
}

void NTAPI workerMain(void* context) {
    tBus& bus = *static_cast<tBus*>(context);
    for (;;) {
        LARGE_INTEGER timeout;
        timeout.QuadPart = -10000LL * 2;  // 2 ms: the resolution of the request delays
        KeWaitForSingleObject(&bus.wake, Executive, KernelMode, FALSE, &timeout);

        LIST_ENTRY done;
        InitializeListHead(&done);
        bool relationsChanged = false;
        KIRQL irql;
        KeAcquireSpinLock(&bus.lock, &irql);
        if (bus.stopping) {
            KeReleaseSpinLock(&bus.lock, irql);
            break;
        }
        const uint64_t now = nowMs();
        while (!IsListEmpty(&bus.queue)) {
            IRP* irp = irpOf(bus.queue.Flink);
            if (dueOf(irp) > now)
                break;
            if (!takeOff(irp))
                continue;
            DEVICE_OBJECT* device = faceOf(irp);
            auto& face = *static_cast<tFace*>(device->DeviceExtension);
            const DfuFunction::eAfter after = answerRequest(bus, face, irp);
            ++bus.unit.completed;
            InsertTailList(&done, &irp->Tail.Overlay.ListEntry);
            if (after == DfuFunction::eStay)
                continue;
            // The answer goes out first; then the unit leaves the bus (and what was
            // queued behind it fails).
            const bool returns = after != DfuFunction::eVanish;
            leaveBus(bus, done, returns, after == DfuFunction::eReenumerateDfu, bus.unit.identity.reenumerationDelayMs);
            relationsChanged = true;
            break;
        }
        bool arrives = bus.arrivalDueMs != 0 && bus.arrivalDueMs <= now && bus.unit.plugged;
        const bool arrivalDfuMode = bus.arrivalDfuMode;
        if (arrives)
            bus.arrivalDueMs = 0;
        KeReleaseSpinLock(&bus.lock, irql);

        completeList(done);
        if (arrives) {
            DEVICE_OBJECT* face = createFace(bus.fdo->DriverObject, bus, arrivalDfuMode);
            KeAcquireSpinLock(&bus.lock, &irql);
            bus.face = face;
            if (face)
                ++bus.unit.arrivals;
            KeReleaseSpinLock(&bus.lock, irql);
            relationsChanged = true;
        }
        if (relationsChanged)
            IoInvalidateDeviceRelations(bus.pdo, BusRelations);
    }
    PsTerminateSystemThread(STATUS_SUCCESS);
}

}  // namespace

void completeList(LIST_ENTRY& list) {
    while (!IsListEmpty(&list)) {
        IRP* irp = irpOf(RemoveHeadList(&list));
        IoCompleteRequest(irp, IO_NO_INCREMENT);
    }
}

NTSTATUS queueRequest(tBus& bus, DEVICE_OBJECT* device, IRP* irp) {
    auto& face = *static_cast<tFace*>(device->DeviceExtension);
    KIRQL irql;
    KeAcquireSpinLock(&bus.lock, &irql);
    if (face.gone) {
        KeReleaseSpinLock(&bus.lock, irql);
        irp->IoStatus.Status = STATUS_DEVICE_NOT_CONNECTED;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_DEVICE_NOT_CONNECTED;
    }
    irp->Tail.Overlay.DriverContext[0] = device;
    irp->Tail.Overlay.DriverContext[1] = PVOID(ULONG_PTR(nowMs() + bus.unit.faults.completionDelayMs));
    IoSetCancelRoutine(irp, cancelRequest);
    if (irp->Cancel && IoSetCancelRoutine(irp, nullptr)) {
        KeReleaseSpinLock(&bus.lock, irql);
        irp->IoStatus.Status = STATUS_CANCELLED;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_CANCELLED;
    }
    IoMarkIrpPending(irp);
    InsertTailList(&bus.queue, &irp->Tail.Overlay.ListEntry);
    KeReleaseSpinLock(&bus.lock, irql);
    KeSetEvent(&bus.wake, IO_NO_INCREMENT, FALSE);
    return STATUS_PENDING;
}

void leaveBus(tBus& bus, LIST_ENTRY& failed, bool returns, bool dfuMode, uint32_t delayMs) {
    if (bus.face) {
        static_cast<tFace*>(bus.face->DeviceExtension)->gone = true;
        bus.face = nullptr;
    }
    for (LIST_ENTRY* entry = bus.queue.Flink; entry != &bus.queue;) {
        IRP* irp = irpOf(entry);
        entry = entry->Flink;
        if (!takeOff(irp))
            continue;
        irp->IoStatus.Status = STATUS_DEVICE_NOT_CONNECTED;
        irp->IoStatus.Information = 0;
        InsertTailList(&failed, &irp->Tail.Overlay.ListEntry);
    }
    bus.arrivalDueMs = returns ? nowMs() + (delayMs ? delayMs : 1) : 0;
    bus.arrivalDfuMode = dfuMode;
}

NTSTATUS startWorker(tBus& bus) {
    KeInitializeEvent(&bus.wake, SynchronizationEvent, FALSE);
    return PsCreateSystemThread(&bus.worker, THREAD_ALL_ACCESS, nullptr, nullptr, nullptr, workerMain, &bus);
}

void stopWorker(tBus& bus) {
    if (!bus.worker)
        return;
    KIRQL irql;
    KeAcquireSpinLock(&bus.lock, &irql);
    bus.stopping = true;
    KeReleaseSpinLock(&bus.lock, irql);
    KeSetEvent(&bus.wake, IO_NO_INCREMENT, FALSE);
    ZwWaitForSingleObject(bus.worker, FALSE, nullptr);
    ZwClose(bus.worker);
    bus.worker = nullptr;
}

}  // namespace VM::VHL2::SIM::DRIVER
