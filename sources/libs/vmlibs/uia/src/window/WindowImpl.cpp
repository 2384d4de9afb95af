/*
 * Gives the window implementation's platform operations defaults that do nothing or report an
 * empty or neutral state, and builds a few helpers on top of them. Events go first to the owner
 * window and, when asked, on to the current application. m_nesting counts the running messages of
 * the window. releaseOwner, called from the owner's destructor, detaches the owner and lets the
 * caller delete the implementation only when no message is running; otherwise it marks the
 * deletion as pending. leaveMessage removes one nesting level and, at the outermost level with a
 * deletion pending, deletes the implementation, and the owner too when m_deletesOwner is still
 * set.
 */
#include "vm/uia/WindowImpl.h"

#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "vm/uia/WindowBase.h"

namespace VM::UIA::DETAIL {

bool WindowImpl::updateLayered(const Picture&) { return false; }
bool WindowImpl::isVisible() const { return false; }
void WindowImpl::setTitle(const char*) {}
void WindowImpl::setMenuBar(const HMenuBar&) {}
void WindowImpl::setIcon(AppModule*, std::int32_t) {}
void WindowImpl::setCursor(HCURSOR) {}
void WindowImpl::resetCursor() {}
void WindowImpl::show(bool) {}
void WindowImpl::bringToTop() {}
void WindowImpl::destroy() {}
void WindowImpl::maximize() {}
void WindowImpl::minimize() {}
void WindowImpl::restore() {}
void WindowImpl::zoom() {}
bool WindowImpl::isMaximized() const { return false; }
bool WindowImpl::isMinimized() const { return false; }
bool WindowImpl::isZoomed() { return false; }
void WindowImpl::invalidate() {}
void WindowImpl::invalidateRect(const GP::Rect&) {}
void WindowImpl::invalidateRegion(const GP::Region&) {}
void WindowImpl::update() {}
void WindowImpl::setParent(WindowBase*) {}
GP::Rect WindowImpl::frameRect(bool) const { return GP::Rect{}; }
void WindowImpl::setFrameRect(const GP::Rect&, bool) {}
void WindowImpl::setPosition(const GP::Point&, bool) {}
GP::Size WindowImpl::clientSize(bool) const { return GP::Size{}; }
void WindowImpl::setClientSize(const GP::Size&, bool) {}
float WindowImpl::scaleFactor() const { return 1.0f; }
GP::Rect WindowImpl::normalRect(bool) const { return GP::Rect{}; }
void WindowImpl::setNormalRect(const GP::Rect&, bool) {}
WindowPlacement WindowImpl::placement() const { return WindowPlacement{}; }
void WindowImpl::setPlacement(const WindowPlacement&) {}
void WindowImpl::enterFullscreen() {}
bool WindowImpl::isFullscreen() const { return false; }
void WindowImpl::leaveFullscreen() {}
void WindowImpl::clientToScreen(GP::Point&) const {}
void WindowImpl::screenToClient(GP::Point&) const {}
void WindowImpl::setFocus() {}
bool WindowImpl::activateTopLevel() { return false; }
void WindowImpl::setForwardNonClientClicks(bool) {}
void WindowImpl::beginRelativeMouse() {}
void WindowImpl::endRelativeMouse() {}
void WindowImpl::setHandleSystemCharacters(bool) {}
void WindowImpl::setModified(bool) {}

// The top-left corner of frameRect; with the default frameRect it is (0, 0).
GP::Point WindowImpl::framePosition(bool client) const {
    const GP::Rect r = frameRect(client);
    return GP::Point{r.left, r.top};
}

// Both corners go through clientToScreen separately; with the default, which leaves points
// unchanged, the rectangle is unchanged too.
void WindowImpl::clientRectToScreen(GP::Rect& rect) const {
    GP::Point topLeft{rect.left, rect.top};
    GP::Point bottomRight{rect.right, rect.bottom};
    clientToScreen(topLeft);
    clientToScreen(bottomRight);
    rect = GP::Rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// The owner sees the event first, with 1 as its last argument when the event may go on to the
// application. The application is asked only when toApplication is set and the owner did not
// handle it.
bool WindowImpl::sendEvent(std::int32_t code, void* data, bool toApplication) {
    if (m_owner && m_owner->sendEvent(code, data, toApplication ? 1 : 0))
        return true;
    if (!toApplication)
        return false;
    Application* application = currentApplication();
    return application && application->sendEvent(code, data, 0);
}

bool WindowImpl::releaseOwner() {
    m_owner = nullptr;
    m_deletesOwner = false;
    // No message is running, so the caller deletes the implementation now.
    if (m_nesting == 0)
        return true;
    // A running message still uses this object, so leaveMessage deletes it when the outermost one
    // returns.
    m_deletePending = true;
    return false;
}

void WindowImpl::leaveMessage() {
    // Only the outermost message's return, with a deletion pending, goes on to delete.
    if (--m_nesting > 0 || !m_deletePending)
        return;
    m_deletePending = false;
    WindowBase* owner = m_deletesOwner ? m_owner : nullptr;
    // Called before the owner is deleted, because the owner's destructor would otherwise release
    // its implementation and, with m_nesting now 0, delete this object a second time.
    if (owner)
        owner->forgetImpl();
    delete owner;
    // The last step; no member is touched after it.
    delete this;
}

}  // namespace VM::UIA::DETAIL
