/*
 * Connects one native window to OLE drag and drop. DragEnter, DragOver, DragLeave and Drop keep
 * the dragged data object from enter to leave, and pass screen positions to the shell's image
 * helper when there is one. Each call becomes the window's drag step, with client coordinates and
 * modifier flags. revoke cuts the object off from its window while OLE may still hold references;
 * after that, the calls report no effect. The object deletes itself when its last reference goes.
 */
#include "exchange/win32/DropTargetImplWin32.h"

#include "exchange/WindowDragSteps.h"
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"

namespace VM::UIA::DETAIL {

namespace {

// Maps the key state's Shift, Control and Alt bits onto the library's modifier flags; mouse button
// bits are left out.
std::uint32_t modifiersOf(DWORD keyState) {
    std::uint32_t modifiers = 0;
    if (keyState & MK_SHIFT)
        modifiers |= Modifiers::Shift;
    if (keyState & MK_CONTROL)
        modifiers |= Modifiers::Control;
    if (keyState & MK_ALT)
        modifiers |= Modifiers::Alt;
    return modifiers;
}

}  // namespace

DropTargetImplWin32::DropTargetImplWin32(HWND window, EventTarget& owner, const WindowBase* self)
    : m_window(window), m_owner(&owner), m_self(self) {
    OleInitialize(nullptr);
    // Drags still work without the helper; only no drag image is drawn over this window.
    if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IDropTargetHelper,
                                reinterpret_cast<void**>(&m_imageHelper))))
        m_imageHelper = nullptr;
    // On success OLE holds its own reference until RevokeDragDrop.
    m_registered = SUCCEEDED(RegisterDragDrop(m_window, this));
}

DropTargetImplWin32::~DropTargetImplWin32() {
    forgetData();
    if (m_imageHelper != nullptr)
        m_imageHelper->Release();
    OleUninitialize();
}

void DropTargetImplWin32::revoke() {
    // With the owner nulled, any later OLE call answers with no effect.
    m_owner = nullptr;
    m_self = nullptr;
    forgetData();
    if (m_registered) {
        m_registered = false;
        // May drop OLE's reference; the caller still holds its own.
        RevokeDragDrop(m_window);
    }
    m_window = nullptr;
}

// revoke comes before Release so that, if OLE still holds the object, its remaining calls find no
// owner.
void DropTargetRelease::operator()(DropTargetImplWin32* target) const {
    if (target == nullptr)
        return;
    target->revoke();
    target->Release();
}

HRESULT DropTargetImplWin32::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DropTargetImplWin32::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG DropTargetImplWin32::Release() {
    const LONG references = InterlockedDecrement(&m_references);
    if (references == 0)
        delete this;
    return static_cast<ULONG>(references);
}

void DropTargetImplWin32::forgetData() {
    if (m_data != nullptr)
        m_data->Release();
    m_data = nullptr;
}

// Fills the drag event from the data held since DragEnter. OLE's incoming effect is the allowed
// set; the outgoing one is what the handler chose, or none when no handler took the drag.
void DropTargetImplWin32::dispatchDragOver(DWORD keyState, POINTL point, DWORD* effect) {
    if (m_owner == nullptr) {
        *effect = DROPEFFECT_NONE;
        return;
    }
    POINT client{point.x, point.y};
    ScreenToClient(m_window, &client);
    DataObjectHolder holder(m_data);
    DragEventData data;
    data.position = GP::Point{client.x, client.y};
    data.modifiers = modifiersOf(keyState);
    data.data = &holder;
    data.allowedEffects = static_cast<std::int32_t>(*effect);
    const bool taken = dragOverStep(*m_owner, m_self, data);
    *effect = taken ? static_cast<DWORD>(data.effect) : DROPEFFECT_NONE;
}

HRESULT DropTargetImplWin32::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    if (effect == nullptr)
        return E_INVALIDARG;
    if (m_owner == nullptr) {
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    POINT screen{point.x, point.y};
    if (m_imageHelper != nullptr)
        m_imageHelper->DragEnter(m_window, data, &screen, *effect);
    // Taken before the old object is released, so passing the same object again never lets its
    // count reach zero in between.
    if (data != nullptr)
        data->AddRef();
    forgetData();
    m_data = data;
    dispatchDragOver(keyState, point, effect);
    return S_OK;
}

HRESULT DropTargetImplWin32::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
    if (effect == nullptr)
        return E_INVALIDARG;
    POINT screen{point.x, point.y};
    if (m_imageHelper != nullptr)
        m_imageHelper->DragOver(&screen, *effect);
    dispatchDragOver(keyState, point, effect);
    return S_OK;
}

HRESULT DropTargetImplWin32::DragLeave() {
    if (m_imageHelper != nullptr)
        m_imageHelper->DragLeave();
    forgetData();
    // Runs even after revoke, so whoever accepted earlier hears that the drag ended.
    dragLeaveStep();
    return S_OK;
}

HRESULT DropTargetImplWin32::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
    if (effect == nullptr)
        return E_INVALIDARG;
    POINT screen{point.x, point.y};
    if (m_imageHelper != nullptr)
        m_imageHelper->Drop(data, &screen, *effect);
    // The drop uses the object OLE passes now, so the one kept since DragEnter is no longer
    // needed.
    forgetData();
    if (m_owner == nullptr) {
        // The window is gone: nothing is dropped, and whoever accepted hears the drag left.
        dragLeaveStep();
        *effect = DROPEFFECT_NONE;
        return S_OK;
    }
    // Screen coordinates become client ones, as in dispatchDragOver.
    POINT client = screen;
    ScreenToClient(m_window, &client);
    DataObjectHolder holder(data);
    DragEventData dropped;
    dropped.position = GP::Point{client.x, client.y};
    dropped.modifiers = modifiersOf(keyState);
    dropped.data = &holder;
    dropStep(dropped);
    *effect = static_cast<DWORD>(dropped.effect);
    return S_OK;
}

}  // namespace VM::UIA::DETAIL
