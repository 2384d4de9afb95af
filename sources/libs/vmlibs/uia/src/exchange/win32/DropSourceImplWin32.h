#pragma once
// The drop source of the drags we start: ends the drag on Escape or when no
// mouse button is held, and offers the drag image to the shell's helper.

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

namespace VM::UIA {
struct DragImage;
}

namespace VM::UIA::DETAIL {

class DropSourceImplWin32 final : public IDropSource {
public:
    // The image, when given, goes to the shell's drag-image helper; a missing
    // helper or one that cannot take it leaves the drag without image.
    DropSourceImplWin32(IDataObject* data, const DragImage* image);
    ~DropSourceImplWin32();
    DropSourceImplWin32(const DropSourceImplWin32&) = delete;
    DropSourceImplWin32& operator=(const DropSourceImplWin32&) = delete;

    // The drag deletes the object; the count is only counted.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;

    bool wasCancelled() const { return m_cancelled; }
    bool hasDragImage() const { return m_imageShown; }

private:
    LONG m_references = 0;
    IDragSourceHelper* m_imageHelper = nullptr;
    bool m_imageShown = false;
    bool m_cancelled = false;
};

}  // namespace VM::UIA::DETAIL
