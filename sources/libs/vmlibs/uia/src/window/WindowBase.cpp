/*
 * Forwards a window's operations to its platform implementation. While no implementation is
 * attached, each call does nothing or returns a default: scale 1, an empty size, not visible, not
 * activated. The destructor detaches the implementation and then either frees it or leaves it to
 * free itself once a running message returns. handleEvent and filterKeyMessage are defaults that
 * handle nothing.
 */
#include "vm/uia/WindowBase.h"

#include "vm/uia/EventCode.h"
#include "vm/uia/WindowImpl.h"

namespace VM::UIA {

WindowBase::~WindowBase() {
    // The implementation must not outlive its owner in the native window's
    // user data: cut it loose first, then delete it unless a message of the
    // window is still running, which deletes it when it returns.
    if (DETAIL::WindowImpl* impl = m_impl) {
        // Cleared before releaseOwner, so this window holds no pointer to an implementation that
        // may be deleted later.
        m_impl = nullptr;
        // True only when no message of the window is running; otherwise the implementation deletes
        // itself in leaveMessage.
        if (impl->releaseOwner())
            delete impl;
    }
}

bool WindowBase::handleEvent(std::int32_t, void*, std::uint64_t) { return false; }

void WindowBase::setCursor(HCURSOR cursor) {
    if (m_impl)
        m_impl->setCursor(cursor);
}

void WindowBase::resetCursor() {
    if (m_impl)
        m_impl->resetCursor();
}

bool WindowBase::filterKeyMessage(std::uint32_t, std::uint64_t, std::int64_t) { return false; }

void WindowBase::show(bool visible) {
    // WindowShowing is sent before showing, and only when the window is not already visible;
    // hiding sends nothing.
    if (visible && (!m_impl || !m_impl->isVisible()))
        sendEvent(EventCode::WindowShowing, nullptr, 0);
    if (m_impl)
        m_impl->show(visible);
}

float WindowBase::scaleFactor() const { return m_impl ? m_impl->scaleFactor() : 1.0f; }

GP::Size WindowBase::clientSize(bool client) const { return m_impl ? m_impl->clientSize(client) : GP::Size{}; }

void WindowBase::invalidate() {
    if (m_impl)
        m_impl->invalidate();
}

void WindowBase::invalidateRegion(const GP::Region& region) {
    if (m_impl)
        m_impl->invalidateRegion(region);
}

bool WindowBase::isVisible() const { return m_impl && m_impl->isVisible(); }

bool WindowBase::activateTopLevel() { return m_impl && m_impl->activateTopLevel(); }

void WindowBase::setFocus() {
    if (m_impl)
        m_impl->setFocus();
}

void WindowBase::setIcon(AppModule* module, std::int32_t resourceId) {
    if (m_impl)
        m_impl->setIcon(module, resourceId);
}

void WindowBase::beginRelativeMouse() {
    if (m_impl)
        m_impl->beginRelativeMouse();
}

void WindowBase::endRelativeMouse() {
    if (m_impl)
        m_impl->endRelativeMouse();
}

void WindowBase::clientToScreen(GP::Point& point) const {
    if (m_impl)
        m_impl->clientToScreen(point);
}

void WindowBase::destroy() {
    if (m_impl)
        m_impl->destroy();
}

}  // namespace VM::UIA
