/*
 * Runs a widget pane inside a native window class. Window events drive the pane's update, dirty
 * collection and painting into an offscreen canvas. The canvas picture is drawn on WindowPaint, or
 * pushed to a layered window. A timer added on creation drives the per-tick cycle and is removed
 * when the window is destroyed or the object is deleted.
 */
#include "vm/vwl/Window.h"

#include "vm/uia/DeviceContext.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventTimerManager.h"
#include "vm/uia/StandaloneWindow.h"
#include "vm/vwl/BackgroundDrawingCanvas.h"

namespace VM::VWL {

template <class WindowClass>
Window<WindowClass>::Window() : m_canvas(std::make_unique<BackgroundDrawingCanvas>()) {}

// The timer is removed first, so no tick reaches a window that is being torn down.
template <class WindowClass>
Window<WindowClass>::~Window() {
    if (m_timer) {
        UIA::EventTimerManager::removeTimerOfTarget(this, m_timer);
        m_timer = nullptr;
    }
    m_canvas.reset();
    clearHostPointer();
    m_dirty.setRect({});
}

template <class WindowClass>
void Window<WindowClass>::takeClientSize() {
    setSize(WindowClass::clientSize(true));
    m_canvas->resize(size());
}

// Invalidates whatever dirt the update collected, then repaints the whole canvas unless the size
// is empty in either direction.
template <class WindowClass>
void Window<WindowClass>::repaintAll() {
    updateAndCollect(m_dirty);
    if (!m_dirty.isEmpty())
        WindowClass::invalidateRegion(m_dirty);
    m_dirty.setRect({});
    if (size().width < 1 || size().height < 1)
        return;
    paint(*m_canvas, GP::Region(), PaintAll);
    m_dirty.setRect({});
    // A layered window gets its content before it is first shown.
    if (WindowClass::isLayered())
        WindowClass::updateLayered(*m_canvas->picture());
}

// The native class handles every event first. Its result is returned as is for the scale and
// size-limit events, and combined with the pane's answer for unlisted events.
template <class WindowClass>
bool Window<WindowClass>::handleEvent(std::int32_t code, void* data, std::uint64_t context) {
    namespace Code = UIA::EventCode;
    if (code == Code::WindowDestroyed && m_timer) {
        UIA::EventTimerManager::removeTimerOfTarget(this, m_timer);
        m_timer = nullptr;
    }
    const bool result = WindowClass::handleEvent(code, data, context);
    switch (code) {
    // Each tick runs timers, updates the tree and repaints only the dirty region. A layered window
    // is refreshed only while it is visible.
    case Code::TimerTick:
        tickTimers();
        updateAndCollect(m_dirty);
        if (!m_dirty.isEmpty()) {
            WindowClass::invalidateRegion(m_dirty);
            if (size().width > 0 && size().height > 0) {
                paint(*m_canvas, m_dirty, PaintAll);
                m_dirty.setRect({});
                if (WindowClass::isLayered() && WindowClass::isVisible())
                    WindowClass::updateLayered(*m_canvas->picture());
            }
        }
        return true;
    // The canvas scale is set before the first size and paint, and the tick timer starts here.
    case Code::WindowCreated:
        m_canvas->setScale(WindowClass::scaleFactor());
        WindowClass::invalidate();
        m_timer = UIA::EventTimerManager::addTimer(this, 0, -10);
        takeClientSize();
        repaintAll();
        return true;
    case Code::WindowSizeState:
        takeClientSize();
        repaintAll();
        return true;
    case Code::WindowShowing:
        repaintAll();
        return true;
    case Code::WindowPaint:
        // Layered windows get their content through updateLayered, so only other windows draw the
        // picture here.
        if (!WindowClass::isLayered() && data)
            static_cast<UIA::DeviceContext*>(data)->drawPicture(m_canvas->picture(), WindowClass::isTransparent());
        return true;
    case Code::WindowScaleChanged:
        if (data)
            m_canvas->setScale(*static_cast<const float*>(data));
        return result;
    case Code::WindowSizeLimits:
    case Code::WindowPreferredSize:
        return result;
    default:
        return WindowingPane::handleEvent(code, data) || result;
    }
}

template class Window<UIA::StandaloneWindow>;

}  // namespace VM::VWL
