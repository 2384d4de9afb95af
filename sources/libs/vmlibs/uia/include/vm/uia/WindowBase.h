#pragma once
// The portable window object: an event target that owns the platform side of
// one native window. Without a native window every operation does nothing.

#include "vm/gp/Geometry.h"
#include "vm/uia/EventTarget.h"

#include <cstdint>

struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;

namespace VM::GP {
class Region;
}

namespace VM::UIA {

class AppModule;

namespace DETAIL {
class WindowImpl;
}

class WindowBase : public EventTarget {
public:
    WindowBase() = default;
    // Cuts the native window loose first, so that no later message of it can
    // reach this object or its implementation. A native window that still
    // exists stays without events; delete owners after their WM_DESTROY, or
    // let them delete themselves.
    ~WindowBase() override;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;

    virtual void setCursor(HCURSOR cursor);
    virtual void resetCursor();
    // True hands a keyboard message to the default procedure without events.
    virtual bool filterKeyMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

    // Sends WindowShowing first when the window is not yet visible.
    void show(bool visible);
    float scaleFactor() const;
    GP::Size clientSize(bool client) const;
    void invalidate();
    void invalidateRegion(const GP::Region& region);
    bool isVisible() const;
    bool activateTopLevel();
    void setFocus();
    void setIcon(AppModule* module, std::int32_t resourceId);
    void beginRelativeMouse();
    void endRelativeMouse();
    void clientToScreen(GP::Point& point) const;
    void destroy();

    DETAIL::WindowImpl* impl() const { return m_impl; }
    WindowBase* parentWindow() const { return m_parent; }
    bool isAutoDelete() const { return m_autoDelete; }

    // For the platform side.
    void forgetImpl() { m_impl = nullptr; }
    void setParentWindow(WindowBase* parent) { m_parent = parent; }
    void setLayeredFlags(bool layered) { m_layered = m_transparent = layered; }

protected:
    DETAIL::WindowImpl* m_impl = nullptr;
    WindowBase* m_parent = nullptr;
    bool m_autoDelete = false;
    bool m_layered = false;
    bool m_transparent = false;
};

}  // namespace VM::UIA
