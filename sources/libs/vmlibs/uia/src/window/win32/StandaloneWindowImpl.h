#pragma once
// The Win32 side of a top-level window: creation of the native window and fullscreen.

#include "window/win32/WindowImplWin32.h"

namespace VM::UIA {
struct WindowParams;
}

namespace VM::UIA::DETAIL {

class StandaloneWindowImpl : public WindowImplWin32 {
public:
    StandaloneWindowImpl(WindowBase* owner, bool deletesOwner);

    bool createNativeWindow(const WindowParams& params, std::int32_t kind, DWORD style, DWORD exStyle);
    LRESULT defaultProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Fits an embedded child to the new width; true when there was one to fit.
    bool resizeChild(int width, int height);

    void enterFullscreen() override;
    bool isFullscreen() const override { return m_fullscreen; }
    void leaveFullscreen() override;

private:
    // Nothing in this system embeds a child; resizeChild serves those that would.
    WindowBase* m_embeddedChild = nullptr;
    HMENU m_savedMenu = nullptr;
    LONG m_savedStyle = 0;
    GP::Rect m_savedClientRect;
    bool m_fullscreen = false;
};

}  // namespace VM::UIA::DETAIL
