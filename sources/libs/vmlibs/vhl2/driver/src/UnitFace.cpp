// The controller unit as the bus shows it: a raw physical device object with the ids of a
// USB device, the maker's DFU driver and USB device interfaces, and the answers of both
// drivers to their requests.

#include "DriverState.h"

#include "vm/vhl2/DeviceGuids.h"
#include "vm/vhl2/DriverRequests.h"
#include "vm/vhl2sim/DeviceIdText.h"

namespace VM::VHL2::SIM::DRIVER {

namespace {

// Each of the two image buffers holds 4 MiB (4 << 20 bytes). resetImage allocates both at this
// size, and sinkAppend turns away any block that would run past it.
constexpr uint32_t imageCapacity = 4u << 20;  // past any firmware image of the family

// Text builders for the ids: a wide string with room to spare, written left to right.
struct tText {
    // at is the next slot to write and end is the first slot put never touches. Output past the
    // room is dropped without error, and the slots from end on keep the zeros the caller's buffer
    // started with.
    WCHAR* at;
    WCHAR* end;

    void put(WCHAR c) {
        if (at < end)
            *at++ = c;
    }
    void put(const WCHAR* text) {
        while (*text)
            put(*text++);
    }
    // Stops at the first zero or after maxIdentityText units, so an identity text that fills its
    // whole array needs no terminator.
    void put(const uint16_t* text) {
        for (uint32_t i = 0; i < maxIdentityText && text[i]; ++i)
            put(WCHAR(text[i]));
    }
    // Always writes the four digits SIM::hex4 fills in, so every VID, PID and REV field has a
    // fixed width.
    void hex4(uint16_t value) {
        wchar_t digits[4];
        SIM::hex4(value, digits);
        for (const wchar_t digit : digits)
            put(WCHAR(digit));
    }
    // Digits are gathered least significant first and then put in reverse: 107 is gathered as 7,
    // 0, 1 and written as "107". Zero still writes "0" because the loop body runs once. Ten slots
    // hold any uint32_t, whose largest value has ten digits.
    void decimal(uint32_t value) {
        WCHAR digits[10];
        int count = 0;
        do {
            digits[count++] = WCHAR(L'0' + value % 10);
            value /= 10;
        } while (value);
        while (count)
            put(digits[--count]);
    }
};

constexpr SIZE_T idChars = 128;

// The buffer is zeroed so that whatever queryId leaves unwritten ends the string. On success the
// buffer goes to the PnP manager through IoStatus.Information.
WCHAR* allocateId() {
    auto* id = static_cast<WCHAR*>(ExAllocatePoolWithTag(PagedPool, idChars * sizeof(WCHAR), poolTag));
    if (id)
        RtlZeroMemory(id, idChars * sizeof(WCHAR));
    return id;
}

void putUsbId(tText& text, const tFace& face) {
    text.put(L"USB\\VID_");
    text.hex4(face.vendorId);
    text.put(L"&PID_");
    text.hex4(face.productId);
}

// For an id type not built here, the buffer is freed and the IRP's incoming status is returned, so
// facePnp completes the IRP unchanged.
NTSTATUS queryId(const tFace& face, IRP* irp, BUS_QUERY_ID_TYPE type) {
    WCHAR* id = allocateId();
    if (!id)
        return STATUS_NO_MEMORY;
    // end stops two slots short of the 128, so the last two slots always stay zero. A multi-string
    // therefore ends with two zeros even when it is cut short.
    tText text{id, id + idChars - 2};  // two zeros end a multi-string
    switch (type) {
    case BusQueryDeviceID:
        putUsbId(text, face);
        break;
    case BusQueryInstanceID:
        text.put(face.serialNumber);
        break;
    // Builds two ids: the VID/PID id with its revision, then an explicit zero as separator, then
    // the bare VID/PID id. The zeros left after it end the list.
    case BusQueryHardwareIDs:
        putUsbId(text, face);
        text.put(L"&REV_");
        text.hex4(face.bcdDevice);
        text.put(WCHAR(0));
        putUsbId(text, face);
        break;
    case BusQueryCompatibleIDs:
        // The DFU class: application specific, subclass 1.
        text.put(L"USB\\Class_FE&SubClass_01");
        break;
    default:
        ExFreePoolWithTag(id, poolTag);
        return irp->IoStatus.Status;
    }
    irp->IoStatus.Information = ULONG_PTR(id);
    return STATUS_SUCCESS;
}

// Only links that were registered are switched. A face that never started, or whose registration
// failed, keeps the null buffers left by createFace's zeroing.
void setInterfaces(tFace& face, BOOLEAN enable) {
    if (face.dfuLink.Buffer)
        IoSetDeviceInterfaceState(&face.dfuLink, enable);
    if (face.usbLink.Buffer)
        IoSetDeviceInterfaceState(&face.usbLink, enable);
}

// If the DFU registration fails, the USB one is not tried and the start IRP fails with that
// status. started is set and both interfaces are enabled only when both registrations succeed.
NTSTATUS startFace(DEVICE_OBJECT* device, tFace& face) {
    NTSTATUS status = IoRegisterDeviceInterface(device, &dfuDriverInterfaceGuid, nullptr, &face.dfuLink);
    if (NT_SUCCESS(status))
        status = IoRegisterDeviceInterface(device, &usbDeviceInterfaceGuid, nullptr, &face.usbLink);
    if (!NT_SUCCESS(status))
        return status;
    face.started = true;
    setInterfaces(face, TRUE);
    return STATUS_SUCCESS;
}

// With buffered I/O, the same system buffer carries the input and the output. The answer is cut to
// the caller's output length, so Information reports the bytes actually copied.
void copyAnswer(IRP* irp, const uint8_t* data, uint32_t length) {
    const ULONG room = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.OutputBufferLength;
    if (length > room)
        length = room;
    if (length)
        RtlCopyMemory(irp->AssociatedIrp.SystemBuffer, data, length);
    irp->IoStatus.Information = length;
}

// The class, subclass and protocol bytes stay zero from the clearing. The vendor id comes from the
// unit, but the product id and revision come from the face, so a DFU-mode face reports its altered
// product id. String indexes 1 to 3 are advertised only when the matching text is non-empty.
uint32_t deviceDescriptor(const tFace& face, const tUnit& unit, uint8_t* out) {
    RtlZeroMemory(out, deviceDescriptorSize);
    out[0] = uint8_t(deviceDescriptorSize);
    out[1] = deviceDescriptorType;
    writeLittle16(&out[2], 0x0200);  // USB 2.0
    out[7] = 64;                     // bMaxPacketSize0
    writeLittle16(&out[8], unit.identity.vendorId);
    writeLittle16(&out[10], face.productId);
    writeLittle16(&out[12], face.bcdDevice);
    out[14] = unit.identity.manufacturer[0] ? 1 : 0;
    out[15] = unit.identity.product[0] ? 2 : 0;
    out[16] = face.serialNumber[0] ? 3 : 0;
    out[17] = 1;  // one configuration
    return deviceDescriptorSize;
}

// 0 when the unit has no such string: it stalls.
uint32_t stringDescriptor(const tFace& face, const tUnit& unit, uint8_t index, uint8_t* out) {
    // Index 0 answers the language list. The table's zero stops the count after one entry, so
    // bLength is 4. Indexes 1 to 3 match the ones deviceDescriptor advertises.
    static const uint16_t languages[] = {0x0409, 0};  // US English
    const uint16_t* text = index == 0   ? languages
                           : index == 1 ? unit.identity.manufacturer
                           : index == 2 ? unit.identity.product
                           : index == 3 ? face.serialNumber
                                        : nullptr;
    if (!text)
        return 0;
    uint32_t units = 0;
    while (units < maxIdentityText && text[units])
        ++units;
    // bLength is two header bytes plus two per UTF-16 unit, so a five-unit serial number gives 12.
    out[0] = uint8_t(2 + 2 * units);
    out[1] = stringDescriptorType;
    for (uint32_t i = 0; i < units; ++i)
        writeLittle16(&out[2 + 2 * i], text[i]);
    return out[0];
}

// Returns 0 or a DfuFunction error code. length is set only for an answer that succeeds;
// answerRequest turns the code into the IRP status and copies length bytes.
uint32_t usbDriverAnswer(const tFace& face, const tUnit& unit, uint32_t code, const uint8_t* input, uint32_t inputSize,
                         uint8_t* out, uint32_t& length) {
    length = 0;
    switch (UsbDriverIoctl(code)) {
    case UsbDriverIoctl::GetDescriptor:
        if (!input || inputSize < descriptorRequestSize)
            return DfuFunction::errorInvalidParameter;
        // Byte 4 of the request selects the descriptor type and, for strings, byte 5 selects the
        // index. Any other type fails.
        if (input[4] == deviceDescriptorType) {
            length = deviceDescriptor(face, unit, out);
            return 0;
        }
        if (input[4] == stringDescriptorType) {
            length = stringDescriptor(face, unit, input[5], out);
            return length ? 0 : DfuFunction::errorGenFailure;
        }
        return DfuFunction::errorGenFailure;
    case UsbDriverIoctl::ControlTransfer: {
        if (!input || inputSize < controlHeaderSize)
            return DfuFunction::errorInvalidParameter;
        // GET_DESCRIPTOR (device) to the device is the one standard request answered;
        // others stall. The header's fields: direction, type and recipient as uint32 at 0,
        // 1 and 5, then bRequest, wValue, wIndex, wLength.
        const bool standardToHost = (input[0] & 1) && readLittle32(input + 1) == 0 && readLittle32(input + 5) == 0;
        const uint16_t wValue = readLittle16(input + 10);
        const uint16_t wLength = readLittle16(input + 14);
        // bRequest 6 is the standard GET_DESCRIPTOR, and the high byte of wValue names the
        // descriptor type. The answer is cut to wLength as a device would: a wLength of 8 returns
        // only the first 8 bytes.
        if (standardToHost && input[9] == 6 && wValue >> 8 == deviceDescriptorType) {
            length = deviceDescriptor(face, unit, out);
            if (length > wLength)
                length = wLength;
            return 0;
        }
        return DfuFunction::errorGenFailure;
    }
    // Answers the same fixed bytes whatever the input.
    case UsbDriverIoctl::GetDriverInfo: {
        static const uint8_t info[driverInfoSize] = {0, 0, 1, 4, 7};  // version 1.4, build 7
        RtlCopyMemory(out, info, sizeof info);
        length = sizeof info;
        return 0;
    }
    }
    // Codes of this device type outside the switch fail as an invalid function.
    return DfuFunction::errorInvalidFunction;
}

// Where the DFU function puts what it receives.
void sinkAppend(void* context, const uint8_t* data, uint32_t length) {
    // The context is the unit, set in resetImage. A block that does not fit is dropped whole and
    // marks the download as overflowed. The test compares length with the room left rather than
    // summing it, so the sum cannot wrap. With no buffers the capacity is 0, so every nonempty
    // block is refused.
    tUnit& unit = *static_cast<tUnit*>(context);
    if (!unit.image || length > unit.imageCapacity - unit.imageLength) {
        unit.imageOverflow = true;
        return;
    }
    RtlCopyMemory(unit.image + unit.imageLength, data, length);
    unit.imageLength += length;
}

// Clears only the download in progress; lastImage and its length are kept.
void sinkDiscard(void* context) {
    tUnit& unit = *static_cast<tUnit*>(context);
    unit.imageLength = 0;
    unit.imageOverflow = false;
}

// Swaps the buffers instead of copying: the finished download becomes lastImage, and the old last
// buffer is reused for the next download. An overflowed download is kept with length 0.
void sinkComplete(void* context) {
    tUnit& unit = *static_cast<tUnit*>(context);
    uint8_t* received = unit.image;
    unit.image = unit.lastImage;
    unit.lastImage = received;
    unit.lastImageLength = unit.imageOverflow ? 0 : unit.imageLength;
    sinkDiscard(context);
}

}  // namespace

// The buffers are allocated once and reused on later resets. If either allocation failed, the
// capacity stays 0, so sinkAppend refuses all data. The sink is then installed in the DFU
// function, so received data lands in these buffers.
void resetImage(tUnit& unit) {
    if (!unit.image) {
        unit.image = static_cast<uint8_t*>(ExAllocatePoolWithTag(NonPagedPool, imageCapacity, poolTag));
        unit.lastImage = static_cast<uint8_t*>(ExAllocatePoolWithTag(NonPagedPool, imageCapacity, poolTag));
        unit.imageCapacity = unit.image && unit.lastImage ? imageCapacity : 0;
    }
    unit.imageLength = 0;
    unit.lastImageLength = 0;
    unit.imageOverflow = false;
    DfuFunction::tImageSink sink;
    sink.context = &unit;
    sink.append = sinkAppend;
    sink.discard = sinkDiscard;
    sink.complete = sinkComplete;
    unit.dfu.setSink(sink);
}

// Frees the interface link strings before the device goes, since they live in its extension. For a
// face that never started they are still empty from createFace's zeroing.
void deleteFace(DEVICE_OBJECT* device) {
    auto& face = *static_cast<tFace*>(device->DeviceExtension);
    RtlFreeUnicodeString(&face.dfuLink);
    RtlFreeUnicodeString(&face.usbLink);
    IoDeleteDevice(device);
}

// Each face gets a fresh name from the incremented faceCount, so the third face created ends in
// "3". Returns null if IoCreateDevice fails.
DEVICE_OBJECT* createFace(DRIVER_OBJECT* driver, tBus& bus, bool dfuMode) {
    WCHAR name[48] = {};
    // Stopping at name + 46 keeps the last two WCHARs zero, so the name is always terminated for
    // RtlInitUnicodeString.
    tText text{name, name + 46};
    text.put(L"\\Device\\Q7SimUnit");
    text.decimal(++bus.faceCount);
    UNICODE_STRING string;
    RtlInitUnicodeString(&string, name);
    DEVICE_OBJECT* device = nullptr;
    if (!NT_SUCCESS(IoCreateDevice(driver, sizeof(tFace), &string, FILE_DEVICE_UNKNOWN, 0, FALSE, &device)))
        return nullptr;
    auto& face = *static_cast<tFace*>(device->DeviceExtension);
    RtlZeroMemory(&face, sizeof face);
    const tUnit& unit = bus.unit;
    face.dfuMode = dfuMode;
    face.vendorId = unit.identity.vendorId;
    if (dfuMode) {
        // DFU mode sets bit 1 of the product id, so 0x1230 becomes 0x1232. An id that already has
        // that bit shows the same value in both modes.
        face.productId = uint16_t(unit.identity.productId | 2);
    } else {
        face.productId = unit.identity.productId;
    }
    face.bcdDevice = unit.identity.bcdDevice;
    RtlCopyMemory(face.serialNumber, unit.identity.serialNumber, sizeof face.serialNumber);
    // Buffered I/O makes requests arrive in SystemBuffer, where answerRequest reads and copyAnswer
    // writes. Clearing DO_DEVICE_INITIALIZING lets the device be opened.
    device->Flags |= DO_BUFFERED_IO;
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return device;
}

NTSTATUS facePnp(DEVICE_OBJECT* device, IRP* irp) {
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    auto& face = *static_cast<tFace*>(device->DeviceExtension);
    // Minor codes not handled below are completed with the status they arrived with.
    NTSTATUS status = irp->IoStatus.Status;
    switch (stack->MinorFunction) {
    case IRP_MN_QUERY_ID:
        status = queryId(face, irp, stack->Parameters.QueryId.IdType);
        break;
    case IRP_MN_QUERY_CAPABILITIES: {
        DEVICE_CAPABILITIES* caps = stack->Parameters.DeviceCapabilities.Capabilities;
        // Started without a function driver: the test talks to the unit directly.
        caps->RawDeviceOK = 1;
        caps->SurpriseRemovalOK = 1;
        caps->Removable = 1;
        caps->UniqueID = 1;
        status = STATUS_SUCCESS;
        break;
    }
    case IRP_MN_START_DEVICE:
        status = startFace(device, face);
        break;
    // All four succeed. Only surprise removal also disables the interfaces; query remove, cancel
    // remove and stop leave the face as it was.
    case IRP_MN_SURPRISE_REMOVAL:
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_STOP_DEVICE:
        if (stack->MinorFunction == IRP_MN_SURPRISE_REMOVAL)
            setInterfaces(face, FALSE);
        status = STATUS_SUCCESS;
        break;
    // The IRP is completed before the device may be deleted, because deleting frees the face. gone
    // is read under the bus lock because leaveBus sets it there.
    case IRP_MN_REMOVE_DEVICE: {
        setInterfaces(face, FALSE);
        bool gone = true;  // without its bus a face is gone too
        if (g_bus) {
            KIRQL irql;
            KeAcquireSpinLock(&g_bus->lock, &irql);
            gone = face.gone;
            KeReleaseSpinLock(&g_bus->lock, irql);
        }
        irp->IoStatus.Status = STATUS_SUCCESS;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        // A face still on the bus stays until the bus itself goes.
        if (gone)
            deleteFace(device);
        else
            face.removed = true;
        return STATUS_SUCCESS;
    }
    case IRP_MN_QUERY_DEVICE_RELATIONS:
        // Only the target relation is answered: the face itself, with an extra reference the
        // requester releases. Other relation types keep their incoming status.
        if (stack->Parameters.QueryDeviceRelations.Type == TargetDeviceRelation) {
            auto* relations =
                static_cast<DEVICE_RELATIONS*>(ExAllocatePoolWithTag(PagedPool, sizeof(DEVICE_RELATIONS), poolTag));
            if (!relations) {
                status = STATUS_NO_MEMORY;
                break;
            }
            relations->Count = 1;
            relations->Objects[0] = device;
            ObfReferenceObject(device);
            irp->IoStatus.Information = ULONG_PTR(relations);
            status = STATUS_SUCCESS;
        }
        break;
    default:
        break;
    }
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Requests are routed by device type: USB driver codes are answered here and DFU driver codes by
// the DFU function. Anything else stays an invalid function and never changes the unit's bus
// state. The answer is staged locally and copied out only on success, so a failed request returns
// no data.
DfuFunction::eAfter answerRequest(tBus& bus, tFace& face, IRP* irp) {
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    const uint32_t code = stack->Parameters.DeviceIoControl.IoControlCode;
    const auto* input = static_cast<const uint8_t*>(irp->AssociatedIrp.SystemBuffer);
    const uint32_t inputSize = stack->Parameters.DeviceIoControl.InputBufferLength;
    tUnit& unit = bus.unit;
    irp->IoStatus.Information = 0;

    uint8_t answer[stringDescriptorBufferSize];
    uint32_t length = 0;
    uint32_t error = DfuFunction::errorInvalidFunction;
    DfuFunction::eAfter after = DfuFunction::eStay;
    if (deviceTypeOf(code) == usbDriverDeviceType) {
        error = usbDriverAnswer(face, unit, code, input, inputSize, answer, length);
    } else if (deviceTypeOf(code) == dfuDriverDeviceType) {
        const DfuFunction::tAnswer dfu = unit.dfu.answer(code, input, inputSize, nowMs());
        error = dfu.error;
        length = dfu.length;
        RtlCopyMemory(answer, dfu.data, sizeof dfu.data);
        after = dfu.after;
        // The DFU function learns the mode it will return in before the worker takes the face off
        // the bus. Coming back in normal mode adopts the DFU function's revision as bcdDevice, so
        // the next face created reports it.
        if (after == DfuFunction::eReenumerateNormal || after == DfuFunction::eReenumerateDfu) {
            const bool dfuMode = after == DfuFunction::eReenumerateDfu;
            unit.dfu.reenumerated(dfuMode);
            if (!dfuMode)
                unit.identity.bcdDevice = unit.dfu.revision();
        }
    }
    irp->IoStatus.Status = statusFromError(error);
    if (error == 0)
        copyAnswer(irp, answer, length);
    return after;
}

}  // namespace VM::VHL2::SIM::DRIVER
