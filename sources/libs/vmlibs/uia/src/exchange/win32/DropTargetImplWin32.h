#pragma once
// The drop target of one of our windows: turns OLE's calls into the drag
// steps of that window, and lets the shell's helper show the drag image.

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

namespace VM::UIA {
class EventTarget;
class WindowBase;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

class DropTargetImplWin32 final : public IDropTarget {
public:
    // Registers itself for the native window; the window's owner gets the
    // drag events, and an internal drag counts as its own when its source
    // window is self. The creator holds the first reference.
    DropTargetImplWin32(HWND window, EventTarget& owner, const WindowBase* self);
    DropTargetImplWin32(const DropTargetImplWin32&) = delete;
    DropTargetImplWin32& operator=(const DropTargetImplWin32&) = delete;

    // The window goes: the registration is revoked and the window and its owner
    // are forgotten. OLE may still hold references in a drag over the window;
    // the object lives until the last Release, and its calls meanwhile do nothing.
    void revoke();

    bool isRegistered() const { return m_registered; }
    // Hidden while the window paints, so the image is not painted over.
    IDropTargetHelper* dragImageHelper() const { return m_imageHelper; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // Deletes the object at zero.
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

private:
    ~DropTargetImplWin32();
    void forgetData();
    void dispatchDragOver(DWORD keyState, POINTL point, DWORD* effect);

    HWND m_window;
    EventTarget* m_owner;  // null once revoked
    const WindowBase* m_self;
    IDropTargetHelper* m_imageHelper = nullptr;
    IDataObject* m_data = nullptr;  // of the drag over the window
    LONG m_references = 1;
    bool m_registered = false;
};

// Revokes and drops the creator's reference; for holders of a drop target.
struct DropTargetRelease {
    void operator()(DropTargetImplWin32* target) const;
};

}  // namespace VM::UIA::DETAIL
