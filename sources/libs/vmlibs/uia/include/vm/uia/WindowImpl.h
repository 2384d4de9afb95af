#pragma once
// The platform side of a window object: owns the native window, turns its
// messages into events for the owner, and carries its geometry, title, icon,
// menu bar, cursor, fullscreen and layered painting. The operations here do
// nothing (or answer false and zero sizes); a platform overrides them.

#include "vm/gp/Geometry.h"
#include "vm/uia/WindowPlacement.h"

#include <cstdint>

struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;

namespace VM::GP {
class Region;
}

namespace VM::UIA {
class AppModule;
class HMenuBar;
class Picture;
class WindowBase;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

class WindowImpl {
public:
    WindowImpl(WindowBase* owner, bool deletesOwner) : m_owner(owner), m_deletesOwner(deletesOwner) {}
    virtual ~WindowImpl() = default;
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    virtual bool updateLayered(const Picture& picture);
    virtual bool isVisible() const;
    // UTF-8; null is empty. Shown with "*" appended while modified.
    virtual void setTitle(const char* title);
    virtual void setMenuBar(const HMenuBar& menuBar);
    virtual void setIcon(AppModule* module, std::int32_t resourceId);
    virtual void setCursor(HCURSOR cursor);
    virtual void resetCursor();
    virtual void show(bool visible);
    virtual void bringToTop();
    virtual void destroy();
    virtual void maximize();
    virtual void minimize();
    virtual void restore();
    virtual void zoom();
    virtual bool isMaximized() const;
    virtual bool isMinimized() const;
    bool isNormal() const { return !isMaximized() && !isMinimized(); }
    virtual bool isZoomed();
    virtual void invalidate();
    // DPI-independent units.
    virtual void invalidateRect(const GP::Rect& rect);
    virtual void invalidateRegion(const GP::Region& region);
    virtual void update();
    virtual void setParent(WindowBase* parent);
    // Screen rectangles of the window, or of its client area with client.
    virtual GP::Rect frameRect(bool client) const;
    virtual void setFrameRect(const GP::Rect& rect, bool client);
    GP::Point framePosition(bool client) const;
    virtual void setPosition(const GP::Point& position, bool client);
    virtual GP::Size clientSize(bool client) const;
    virtual void setClientSize(const GP::Size& size, bool client);
    virtual float scaleFactor() const;
    // The restored (normal-state) rectangle.
    virtual GP::Rect normalRect(bool client) const;
    virtual void setNormalRect(const GP::Rect& rect, bool client);
    virtual WindowPlacement placement() const;
    virtual void setPlacement(const WindowPlacement& placement);
    virtual void enterFullscreen();
    virtual bool isFullscreen() const;
    virtual void leaveFullscreen();
    void clientRectToScreen(GP::Rect& rect) const;
    virtual void clientToScreen(GP::Point& point) const;
    virtual void screenToClient(GP::Point& point) const;
    virtual void setFocus();
    virtual bool activateTopLevel();
    virtual void setForwardNonClientClicks(bool forward);
    virtual void beginRelativeMouse();
    virtual void endRelativeMouse();
    virtual void setHandleSystemCharacters(bool handle);
    virtual void setModified(bool modified);

    // The owner first; when it does not handle the event and toApplication is
    // set, the application.
    bool sendEvent(std::int32_t code, void* data, bool toApplication);

    WindowBase* owner() const { return m_owner; }
    bool deletesOwner() const { return m_deletesOwner; }
    void setDeletesOwner(bool deletes) { m_deletesOwner = deletes; }
    // The owner object is going away while its native window may still live:
    // no message may reach the owner or this object afterwards. True when the
    // caller deletes this object now; false when a message of the window is
    // still being handled and the platform deletes it once that returns.
    virtual bool releaseOwner();

    // Raised while a message of the window (or an event forwarded for it) is
    // handled: deletion waits until the count is back at 0.
    void enterMessage() { ++m_nesting; }
    // Back at 0 with a deletion pending: deletes the owner (when this object
    // deletes its owner) and this object; the caller touches neither afterwards.
    void leaveMessage();
    std::int32_t nesting() const { return m_nesting; }

protected:
    void setDeletePending() { m_deletePending = true; }

    WindowBase* m_owner;
    bool m_deletesOwner;
    std::int32_t m_nesting = 0;
    bool m_deletePending = false;
};

// Holds the nesting count raised for the length of a scope.
class MessageScope {
public:
    explicit MessageScope(WindowImpl* impl) : m_impl(impl) {
        if (m_impl)
            m_impl->enterMessage();
    }
    ~MessageScope() {
        if (m_impl)
            m_impl->leaveMessage();
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    WindowImpl* m_impl;
};

}  // namespace VM::UIA::DETAIL
