// A test driver that puts simulated controller units on a root-enumerated bus: the bus
// device answers the tests' control requests, each unit the requests of the maker's USB
// device and DFU drivers, through the same DFU state machine as the simulated drivers.

#include "DriverState.h"

#include <new>

namespace VM::VHL2::SIM::DRIVER {

// The one bus: published by addDevice and cleared by the remove path, both under g_busLock.
// dispatchIoctl reads it to queue a unit's requests.
tBus* g_bus = nullptr;
KSPIN_LOCK g_busLock;

// The counter, not KeQueryInterruptTime: wdm.h inlines that as a read of the kernel's
// shared page, which a driver host in user mode does not map.
uint64_t nowMs() {
    // Ticks divided by ticks per millisecond. For example, frequency 10,000,000 gives 10,000 per
    // ms, so a counter of 25,000,000 is 2500 ms.
    LARGE_INTEGER frequency;
    const LARGE_INTEGER counter = KeQueryPerformanceCounter(&frequency);
    return uint64_t(counter.QuadPart) / (uint64_t(frequency.QuadPart) / 1000);
}

// The status whose Windows error the caller sees is `error`.
NTSTATUS statusFromError(uint32_t error) {
    // Only the three DfuFunction error codes and 0 have their own status; any other error becomes
    // STATUS_INVALID_DEVICE_REQUEST.
    switch (error) {
    case 0:
        return STATUS_SUCCESS;
    case DfuFunction::errorGenFailure:
        return STATUS_UNSUCCESSFUL;
    case DfuFunction::errorInvalidParameter:
        return STATUS_INVALID_PARAMETER;
    case DfuFunction::errorDeviceNotConnected:
        return STATUS_DEVICE_NOT_CONNECTED;
    default:
        return STATUS_INVALID_DEVICE_REQUEST;
    }
}

namespace {

// Returns the status it completed with, so dispatch routines can complete and return in one step.
// IoStatus.Information is left as the caller set it.
NTSTATUS complete(IRP* irp, NTSTATUS status) {
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Treats the start of the device extension as a bool. addDevice sets it true for the bus, and the
// dispatch routines use it to tell the bus apart from a unit's face.
bool isBus(DEVICE_OBJECT* device) { return *static_cast<bool*>(device->DeviceExtension); }

NTSTATUS busRelations(tBus& bus, IRP* irp) {
    // Space for one Objects entry, enough for the bus's zero or one child.
    auto* relations =
        static_cast<DEVICE_RELATIONS*>(ExAllocatePoolWithTag(PagedPool, sizeof(DEVICE_RELATIONS), poolTag));
    if (!relations)
        return STATUS_NO_MEMORY;
    KIRQL irql;
    KeAcquireSpinLock(&bus.lock, &irql);
    relations->Count = 0;
    if (bus.face) {
        relations->Objects[relations->Count++] = bus.face;
        // The face is referenced before it is reported, because the relations list handed up in
        // Information carries that reference.
        ObfReferenceObject(bus.face);
    }
    KeReleaseSpinLock(&bus.lock, irql);
    irp->IoStatus.Information = ULONG_PTR(relations);
    return STATUS_SUCCESS;
}

NTSTATUS busPnp(tBus& bus, IRP* irp) {
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    switch (stack->MinorFunction) {
    case IRP_MN_START_DEVICE:
        // Enabling the control interface on start is what lets tests find and open the bus.
        irp->IoStatus.Status = IoSetDeviceInterfaceState(&bus.controlLink, TRUE);
        break;
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_STOP_DEVICE:
        irp->IoStatus.Status = STATUS_SUCCESS;
        break;
    case IRP_MN_REMOVE_DEVICE: {
        // Removal order: interface off and worker stopped first, so no new control or worker
        // activity touches the unit. Then the unit leaves and its pending requests fail outside
        // the lock. Then the IRP goes down, and the device is detached, freed and deleted last.
        IoSetDeviceInterfaceState(&bus.controlLink, FALSE);
        stopWorker(bus);
        // The unit goes with its bus: its requests fail, and its face, removed before
        // the bus, is deleted.
        LIST_ENTRY failed;
        InitializeListHead(&failed);
        KIRQL irql;
        KeAcquireSpinLock(&bus.lock, &irql);
        DEVICE_OBJECT* face = bus.face;
        leaveBus(bus, failed, false, false, 0);
        KeReleaseSpinLock(&bus.lock, irql);
        completeList(failed);
        // The face is deleted here only if its own remove already ran; otherwise it stays for that
        // later remove.
        if (face && static_cast<tFace*>(face->DeviceExtension)->removed)
            deleteFace(face);
        irp->IoStatus.Status = STATUS_SUCCESS;
        IoSkipCurrentIrpStackLocation(irp);
        const NTSTATUS status = IoCallDriver(bus.pdo, irp);
        IoDetachDevice(bus.pdo);
        RtlFreeUnicodeString(&bus.controlLink);
        if (bus.unit.image)
            ExFreePoolWithTag(bus.unit.image, poolTag);
        if (bus.unit.lastImage)
            ExFreePoolWithTag(bus.unit.lastImage, poolTag);
        // No cancel routine reaches the bus once it is gone.
        KeAcquireSpinLock(&g_busLock, &irql);
        g_bus = nullptr;
        KeReleaseSpinLock(&g_busLock, irql);
        IoDeleteDevice(bus.fdo);
        return status;
    }
    case IRP_MN_QUERY_DEVICE_RELATIONS:
        // Only bus relations are answered; other relation types go down the stack untouched.
        if (stack->Parameters.QueryDeviceRelations.Type == BusRelations) {
            const NTSTATUS status = busRelations(bus, irp);
            // An allocation failure is completed here instead of being passed down with a failed
            // status.
            if (!NT_SUCCESS(status))
                return complete(irp, status);
            irp->IoStatus.Status = status;
        }
        break;
    default:
        break;
    }
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(bus.pdo, irp);
}

// nullptr when the input is shorter than T. Under buffered I/O the input lies in SystemBuffer.
template <class T>
const T* inputOf(IRP* irp) {
    const IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->Parameters.DeviceIoControl.InputBufferLength < sizeof(T))
        return nullptr;
    return static_cast<const T*>(irp->AssociatedIrp.SystemBuffer);
}

// Every case runs under bus.lock. Requests failed by leaveBus gather in a list and are completed
// only after the lock is released. A bus-relations change and the worker wake-up also follow the
// release.
NTSTATUS control(tBus& bus, IRP* irp) {
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    const ULONG outputSize = stack->Parameters.DeviceIoControl.OutputBufferLength;
    irp->IoStatus.Information = 0;
    LIST_ENTRY failed;
    InitializeListHead(&failed);
    NTSTATUS status = STATUS_SUCCESS;
    bool relationsChanged = false;

    KIRQL irql;
    KeAcquireSpinLock(&bus.lock, &irql);
    tUnit& unit = bus.unit;
    switch (ControlIoctl(stack->Parameters.DeviceIoControl.IoControlCode)) {
    case ControlIoctl::Plug: {
        const tPlug* plug = inputOf<tPlug>(irp);
        // A missing or short tPlug is STATUS_INVALID_PARAMETER; a plug with no image buffer is
        // STATUS_NO_MEMORY, and the unit stays as it was.
        if (!plug || !unit.imageCapacity) {
            status = plug ? STATUS_NO_MEMORY : STATUS_INVALID_PARAMETER;
            break;
        }
        leaveBus(bus, failed, false, false, 0);
        unit.plugged = true;
        unit.identity = *plug;
        unit.faults = {};
        unit.dfu = DfuFunction();
        // A new plug starts its counters from zero, so a test's report covers only this unit.
        unit.completed = unit.cancelled = unit.arrivals = 0;
        resetImage(unit);
        unit.dfu.setDescriptor(plug->descriptor);
        unit.dfu.setTiming(plug->timing);
        unit.dfu.setCarriedHash(plug->carriedImageHash);
        unit.dfu.setRevisions(plug->bcdDevice, plug->carriedRevision);
        unit.dfu.setMode(plug->dfuMode);
        // The arrival is due at once; the worker is woken below to carry it out.
        bus.arrivalDueMs = nowMs();
        bus.arrivalDfuMode = plug->dfuMode;
        relationsChanged = true;
        break;
    }
    case ControlIoctl::Unplug:
        leaveBus(bus, failed, false, false, 0);
        unit.plugged = false;
        relationsChanged = true;
        break;
    case ControlIoctl::SetFaults: {
        const tFaults* faults = inputOf<tFaults>(irp);
        if (!faults) {
            status = STATUS_INVALID_PARAMETER;
            break;
        }
        unit.faults = *faults;
        unit.dfu.setFaults(faults->dfu);
        break;
    }
    case ControlIoctl::Report: {
        // Only a buffer holding the whole tReport is filled; nothing is partly written.
        if (outputSize < sizeof(tReport)) {
            status = STATUS_BUFFER_TOO_SMALL;
            break;
        }
        tReport report = {};
        report.present = bus.face != nullptr;
        report.dfuMode = unit.dfu.dfuMode();
        report.dfuState = unit.dfu.state();
        report.bcdDevice = unit.identity.bcdDevice;
        report.pollTimingViolations = unit.dfu.pollTimingViolations();
        report.imageLength = unit.lastImageLength;
        report.completed = unit.completed;
        report.cancelled = unit.cancelled;
        report.arrivals = unit.arrivals;
        RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, &report, sizeof report);
        irp->IoStatus.Information = sizeof report;
        break;
    }
    case ControlIoctl::Image: {
        // Copies whichever is smaller, without error. For example, a last image of 393216 bytes
        // into a 4096-byte buffer copies 4096, and Information tells the caller how much it got.
        const ULONG length = unit.lastImageLength < outputSize ? unit.lastImageLength : outputSize;
        if (length)
            RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, unit.lastImage, length);
        irp->IoStatus.Information = length;
        break;
    }
    default:
        status = STATUS_INVALID_DEVICE_REQUEST;
        break;
    }
    KeReleaseSpinLock(&bus.lock, irql);

    completeList(failed);
    // Done after the lock is released. The PnP manager will ask for bus relations again, and the
    // event wakes the worker.
    if (relationsChanged) {
        IoInvalidateDeviceRelations(bus.pdo, BusRelations);
        KeSetEvent(&bus.wake, IO_NO_INCREMENT, FALSE);
    }
    return complete(irp, status);
}

NTSTATUS NTAPI dispatchPnp(DEVICE_OBJECT* device, IRP* irp) {
    if (isBus(device))
        return busPnp(*static_cast<tBus*>(device->DeviceExtension), irp);
    return facePnp(device, irp);
}

NTSTATUS NTAPI dispatchPower(DEVICE_OBJECT* device, IRP* irp) {
    // Faces complete power requests themselves with success; only the bus passes them down to its
    // PDO.
    PoStartNextPowerIrp(irp);
    if (isBus(device)) {
        IoSkipCurrentIrpStackLocation(irp);
        return PoCallDriver(static_cast<tBus*>(device->DeviceExtension)->pdo, irp);
    }
    return complete(irp, STATUS_SUCCESS);
}

// Control requests on the bus are handled at once. A unit's requests go to the bus's queue, or
// fail as not connected when no bus exists.
NTSTATUS NTAPI dispatchIoctl(DEVICE_OBJECT* device, IRP* irp) {
    if (isBus(device))
        return control(*static_cast<tBus*>(device->DeviceExtension), irp);
    if (!g_bus)
        return complete(irp, STATUS_DEVICE_NOT_CONNECTED);
    return queueRequest(*g_bus, device, irp);
}

// Opening and closing either device succeeds with no per-handle state.
NTSTATUS NTAPI dispatchCreateClose(DEVICE_OBJECT*, IRP* irp) {
    irp->IoStatus.Information = 0;
    return complete(irp, STATUS_SUCCESS);
}

// The tBus is built in place in the device extension. If the interface registration or the worker
// start fails, the device is deleted and the error returned before anything is published.
NTSTATUS NTAPI addDevice(DRIVER_OBJECT* driver, DEVICE_OBJECT* pdo) {
    if (g_bus)
        return STATUS_DEVICE_ALREADY_ATTACHED;  // one bus is all the tests need
    DEVICE_OBJECT* fdo = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(tBus), nullptr, FILE_DEVICE_BUS_EXTENDER, 0, FALSE, &fdo);
    if (!NT_SUCCESS(status))
        return status;
    auto* bus = new (fdo->DeviceExtension) tBus();
    bus->isBus = true;
    bus->fdo = fdo;
    bus->pdo = pdo;
    KeInitializeSpinLock(&bus->lock);
    InitializeListHead(&bus->queue);
    resetImage(bus->unit);
    status = IoRegisterDeviceInterface(pdo, &controlInterfaceGuid, nullptr, &bus->controlLink);
    if (NT_SUCCESS(status))
        status = startWorker(*bus);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(fdo);
        return status;
    }
    // g_bus is published under g_busLock only after setup succeeded. DO_BUFFERED_IO makes
    // SystemBuffer hold the control data, and clearing DO_DEVICE_INITIALIZING last opens the
    // device.
    IoAttachDeviceToDeviceStack(fdo, pdo);
    KIRQL irql;
    KeAcquireSpinLock(&g_busLock, &irql);
    g_bus = bus;
    KeReleaseSpinLock(&g_busLock, irql);
    fdo->Flags |= DO_BUFFERED_IO;
    fdo->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

// Nothing to undo here; all teardown runs in the bus's remove request.
void NTAPI unload(DRIVER_OBJECT*) {}

}  // namespace

}  // namespace VM::VHL2::SIM::DRIVER

extern "C" NTSTATUS NTAPI DriverEntry(DRIVER_OBJECT* driver, UNICODE_STRING*) {
    using namespace VM::VHL2::SIM::DRIVER;
    // g_busLock must be ready before the first AddDevice, which takes it to publish g_bus. Bus and
    // faces share each dispatch routine, which splits on isBus.
    KeInitializeSpinLock(&g_busLock);
    driver->DriverExtension->AddDevice = addDevice;
    driver->DriverUnload = unload;
    driver->MajorFunction[IRP_MJ_PNP] = dispatchPnp;
    driver->MajorFunction[IRP_MJ_POWER] = dispatchPower;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = dispatchIoctl;
    driver->MajorFunction[IRP_MJ_CREATE] = dispatchCreateClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = dispatchCreateClose;
    return STATUS_SUCCESS;
}
