#pragma once
// The Win32 side of a window: the native window's handle and state, its
// geometry, and the message switch that turns messages into owner events.

#include "vm/gp/Geometry.h"
#include "vm/uia/DeviceContextImpl.h"
#include "vm/uia/WindowImpl.h"
// Relative: the tests include this header by its path.
#include "../../exchange/win32/DropTargetImplWin32.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace VM::UIA::DETAIL {

class WindowImplWin32 : public WindowImpl {
public:
    WindowImplWin32(WindowBase* owner, bool deletesOwner);
    ~WindowImplWin32() override;

    HWND hwnd() const { return m_hwnd; }
    static HWND hwndOf(const WindowBase* window);

    // Binds the native window (null unbinds); the device context follows it,
    // and a drop target goes with the window it was registered for.
    virtual void attach(HWND hwnd);
    // Makes the native window a drop target whose drags go to the owner.
    void createDropTarget();
    DropTargetImplWin32* dropTarget() const { return m_dropTarget.get(); }
    virtual LRESULT defaultProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The native window is gone (after WM_NCDESTROY): unbind everything and
    // delete once no message of it runs any more.
    void nativeWindowGone();
    bool releaseOwner() override;

    // Window operations.
    bool updateLayered(const Picture& picture) override;
    bool isVisible() const override;
    void setTitle(const char* title) override;
    void setMenuBar(const HMenuBar& menuBar) override;
    void setIcon(AppModule* module, std::int32_t resourceId) override;
    void setCursor(HCURSOR cursor) override;
    void resetCursor() override;
    void show(bool visible) override;
    void bringToTop() override;
    void destroy() override;
    void maximize() override;
    void minimize() override;
    void restore() override;
    void zoom() override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    bool isZoomed() override;
    void invalidate() override;
    void invalidateRect(const GP::Rect& rect) override;
    void invalidateRegion(const GP::Region& region) override;
    void update() override;
    void setParent(WindowBase* parent) override;
    GP::Rect frameRect(bool client) const override;
    void setFrameRect(const GP::Rect& rect, bool client) override;
    void setPosition(const GP::Point& position, bool client) override;
    GP::Size clientSize(bool client) const override;
    void setClientSize(const GP::Size& size, bool client) override;
    float scaleFactor() const override;
    GP::Rect normalRect(bool client) const override;
    void setNormalRect(const GP::Rect& rect, bool client) override;
    WindowPlacement placement() const override;
    void setPlacement(const WindowPlacement& placement) override;
    void clientToScreen(GP::Point& point) const override;
    void screenToClient(GP::Point& point) const override;
    void setFocus() override;
    bool activateTopLevel() override;
    void setForwardNonClientClicks(bool forward) override { m_forwardNonClientClicks = forward; }
    void beginRelativeMouse() override;
    void endRelativeMouse() override;
    void setHandleSystemCharacters(bool handle) override { m_handleSystemCharacters = handle; }
    void setModified(bool modified) override;

    // The display's scale over 96 DPI when the application is DPI-aware, else 1.
    float dpiScale() const;
    DeviceContextImpl* deviceContext() const { return m_deviceContext.get(); }

protected:
    // How far the client area sits inside the window on each side.
    struct Borders {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Borders borders() const;
    static GP::Rect widened(const GP::Rect& r, const Borders& b);
    UINT positionFlags(UINT flags) const { return m_deferredErase ? flags | SWP_DEFERERASE : flags; }
    void showTitle();
    void sendSizeState(std::int32_t state);

    // Message groups.
    LRESULT onKeyboardMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onKeyDown(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onKeyUp(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onCharacter(UINT message, WPARAM wParam, LPARAM lParam);
    std::string characterText(WPARAM unit);
    void checkModifiers();
    bool acceleratorStep(bool characterStep, std::uint32_t code);
    LRESULT onMouseMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMouseMove(WPARAM wParam, LPARAM lParam);
    LRESULT onRawInput(WPARAM wParam, LPARAM lParam);
    LRESULT onMenuMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onPaint(WPARAM wParam, LPARAM lParam);
    LRESULT onEraseBackground(WPARAM wParam, LPARAM lParam);
    LRESULT onGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
    GP::Point mousePosition(LPARAM lParam) const;

    HWND m_hwnd = nullptr;
    HCURSOR m_cursor = nullptr;
    HMENU m_menu = nullptr;
    bool m_captured = false;
    bool m_modified = false;
    bool m_deferredErase = false;
    bool m_bringToTopOnRightClick = false;
    bool m_titleStored = false;
    std::string m_title;
    HBRUSH m_background = nullptr;
    HICON m_smallIcon = nullptr;  // loaded by setIcon, destroyed with the window
    std::unique_ptr<DeviceContextImpl> m_deviceContext;
    WNDPROC m_defaultProc = DefWindowProcW;
    // Never set in this layer: WM_GETMINMAXINFO asks the owner.
    GP::Size m_fixedClientSize{-1, -1};
    GP::Point m_lastMousePosition;
    bool m_mouseInside = false;
    bool m_forwardNonClientClicks = false;
    bool m_handleSystemCharacters = false;
    GP::Point m_relativeOffset;
    std::uint32_t m_lastKeyCode = 0;
    std::uint32_t m_lastModifiers = 0;
    wchar_t m_highSurrogate = L'\0';  // of a character whose low half has not come yet
    // Reference-counted: OLE may hold it past the window in a drag over it.
    std::unique_ptr<DropTargetImplWin32, DropTargetRelease> m_dropTarget;

    friend class StandaloneWindowImpl;
};

}  // namespace VM::UIA::DETAIL
