// The pane's interaction state and the dispatch of mouse and key events.
#include "vm/vwl/Pane.h"

#include "vm/uia/EventCode.h"
#include "vm/vwl/PaneEventCode.h"
#include "vm/vwl/Widget.h"

#include "widget/RectMath.h"

#include <cmath>

namespace VM::VWL {

namespace {

using PaneEventCode::ClickBase;
using PaneEventCode::DoubleClickBase;
using PaneEventCode::DragBase;
using PaneEventCode::PressBase;
using PaneEventCode::ReleaseBase;

// Subtracts the widget's absolute position from a pane-space point, so pointer (120, 45) over a
// widget placed at (100, 40) becomes (20, 5).
GP::Point relativeTo(const GP::Point& p, const Widget* widget) {
    const GP::Point& origin = widget->absolutePosition();
    return {p.x - origin.x, p.y - origin.y};
}

}  // namespace

// Overlays are asked from the last added back to the first, so the topmost one wins, and the root
// is asked only when no overlay returns a widget. With no root and no overlay hit, the result is
// empty.
HitResult Pane::hitTestMouse(std::int32_t code, const void* data, const GP::Point& pointer) {
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        HitResult result = (*it)->hitTestMouse(code, data, pointer);
        if (result.widget)
            return result;
    }
    return m_root ? m_root->hitTestMouse(code, data, pointer) : HitResult{};
}

// Same order as hitTestMouse: last overlay first, then the root. Only the test used differs, the
// widgets' own drag test.
HitResult Pane::hitTestDrag(std::int32_t code, const void* data, const GP::Point& pointer) {
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it) {
        HitResult result = (*it)->hitTestDrag(code, data, pointer);
        if (result.widget)
            return result;
    }
    return m_root ? m_root->hitTestDrag(code, data, pointer) : HitResult{};
}

// The call is skipped when shared() returns no owner for the widget.
void Pane::sendCode(Widget* widget, std::int32_t code, const UIA::MouseEventData& event) {
    // The widget may leave the tree from its own handler.
    const std::shared_ptr<Widget> held = shared(widget);
    if (held)
        held->dispatchPaneMouse(code, event);
}

// Setting the current hover again does nothing. The widget losing hover and the one gaining it are
// repainted only when they carry RepaintOnHover, and the gaining one only while it is enabled.
void Pane::setHover(const std::shared_ptr<Widget>& widget) {
    if (widget.get() == m_hover)
        return;
    if (m_hover && m_hover->hasFlag(WidgetFlags::RepaintOnHover))
        m_hover->markDirty(0);
    m_hover = widget.get();
    if (m_hover && m_hover->hasFlag(WidgetFlags::RepaintOnHover) && m_hover->isEnabled())
        m_hover->markDirty(0);
}

// m_entered follows m_hover. On a change, MouseLeave goes to the old widget before MouseEnter goes
// to the new one, each with the pointer in its own coordinates. When the entered widget already
// matches the hover, no event is sent.
void Pane::updateHover(const std::shared_ptr<Widget>& widget, const GP::Point& pointer, std::uint32_t modifiers) {
    setHover(widget);
    if (m_entered == m_hover)
        return;
    if (Widget* left = m_entered)
        sendCode(left, UIA::EventCode::MouseLeave, {relativeTo(pointer, left), modifiers});
    m_entered = m_hover;
    if (Widget* entered = m_entered)
        sendCode(entered, UIA::EventCode::MouseEnter, {relativeTo(pointer, entered), modifiers});
}

// Both the old and the new capture are repainted, so a pressed look can appear or go away. Only a
// raw pointer is kept.
void Pane::setCapture(const std::shared_ptr<Widget>& widget) {
    if (widget.get() == m_capture)
        return;
    if (m_capture)
        m_capture->markDirty(0);
    if (widget)
        widget->markDirty(0);
    m_capture = widget.get();
}

void Pane::dropFocus() {
    if (!m_focus)
        return;
    m_focus->markDirty(0);
    m_focus = nullptr;
}

void Pane::clearHoverAndCapture() {
    setHover(nullptr);
    setCapture(nullptr);
}

// Walks up from the given widget to the nearest Focusable ancestor and stops at the root. If the
// walk ends on a widget that is not focusable, any current focus is released instead. A real
// change records the old focus in m_previousFocus before keyboard focus is claimed.
void Pane::setFocusWidget(const std::shared_ptr<Widget>& widget) {
    if (!widget)
        return;
    Widget* found = widget.get();
    while (!found->hasFlag(WidgetFlags::Focusable) && found->parent())
        found = found->parent();
    if (found == m_focus)
        return;
    if (found->hasFlag(WidgetFlags::Focusable)) {
        if (m_focus)
            m_focus->markDirty(0);
        m_previousFocus = m_focus;
        m_focus = found;
        found->markDirty(0);
        setKeyboardFocus();
    } else if (m_focus) {
        releaseInputFocus();
    }
}

// Walks up to the nearest AcceptsInput ancestor. If that widget is disabled or has no such
// ancestor, the result becomes null, so a press on a non-input area clears input focus. The old
// widget is told first; the new one then also takes plain focus before it is told.
void Pane::setInputWidget(const std::shared_ptr<Widget>& widget) {
    if (widget.get() == m_input)
        return;
    Widget* found = widget.get();
    while (found && !found->hasFlag(WidgetFlags::AcceptsInput) && found->parent())
        found = found->parent();
    if (found == m_input)
        return;
    if (found && !(found->hasFlag(WidgetFlags::AcceptsInput) && found->isEnabled()))
        found = nullptr;
    Widget* old = m_input;
    if (found == old)
        return;
    m_input = found;
    setTextInputActive(found != nullptr);
    if (old) {
        old->markDirty(0);
        old->onInputFocusChanged();
    }
    if (found) {
        setFocusWidget(shared(found));
        found->markDirty(0);
        found->onInputFocusChanged();
    }
}

// The help owner is the nearest widget, counting up from the given one, whose helpId is not
// negative. Help is shown only when the pointer lies inside that owner's clip and a text exists
// for its id; in every other case it is hidden.
void Pane::showPointerHelp(Widget* widget, const GP::Point& pointer) {
    if (!m_pointerHelp)
        return;
    Widget* owner = widget;
    while (owner && owner->helpId() < 0)
        owner = owner->parent();
    if (owner && DETAIL::holds(owner->clip(), pointer)) {
        const auto id = static_cast<std::uint32_t>(owner->helpId());
        auto found = m_pointerHelp->helpTexts.find(id);
        if (found != m_pointerHelp->helpTexts.end()) {
            m_pointerHelp->show(owner, found->second, id);
            return;
        }
    }
    m_pointerHelp->hide();
}

// Button 0, a missing hit and a disabled hit are ignored. The first press with no capture moves
// focus, input and capture to the hit and clears the button table. Later presses during a capture
// only mark their button and go to the captured widget. Buttons outside 0 to 4 are still sent but
// are not recorded.
void Pane::pressStep(const std::shared_ptr<Widget>& hit, const UIA::MouseEventData& event, const GP::Point& local) {
    if (!hit || !hit->isEnabled() || event.button == 0)
        return;
    if (!m_capture) {
        setFocusWidget(hit);
        setInputWidget(hit);
        setCapture(hit);
        m_buttons.fill(0);
    }
    if (event.button >= 0 && event.button < 5)
        m_buttons[static_cast<std::size_t>(event.button)] = 1;
    setHover(hit);
    const UIA::MouseEventData record{local, event.modifiers, event.button, event.action};
    // Reset on every press. It is set only by a double click, and it keeps the following release
    // from also producing a click.
    m_doubleClick = false;
    if (!m_capture)
        return;
    Widget* capture = m_capture;
    sendCode(capture, PressBase + event.button, record);
    if (event.action == UIA::MouseAction::DoubleClick) {
        sendCode(capture, DoubleClickBase + event.button, record);
        m_doubleClick = true;
    }
}

// Release goes to the capture, or to the hit when nothing is captured. It is sent once for every
// button still marked, not only for the button that came up, with positions taken from m_pointer.
// A click follows only when the pointer still hovers over the captured widget and no double click
// came first, so releasing outside the pressed widget gives no click.
void Pane::releaseStep(const std::shared_ptr<Widget>& hit, const UIA::MouseEventData& event) {
    const std::shared_ptr<Widget> target = m_capture ? shared(m_capture) : hit;
    if (target) {
        setHover(hit);
        for (int button = 0; button < 5; ++button) {
            if (!m_buttons[static_cast<std::size_t>(button)])
                continue;
            const UIA::MouseEventData record{relativeTo(m_pointer, target.get()), event.modifiers, button,
                                             UIA::MouseAction::Release};
            target->dispatchPaneMouse(ReleaseBase + button, record);
            if (m_hover == m_capture && !m_doubleClick && target.get() == m_capture)
                target->dispatchPaneMouse(ClickBase + button, record);
        }
    }
    // Capture and the button table are cleared even when no target was found.
    m_doubleClick = false;
    setCapture(nullptr);
    m_buttons.fill(0);
}

bool Pane::dispatchMouse(std::int32_t code, const UIA::MouseEventData& event) {
    if (!m_root)
        return false;
    m_pointer = event.position;
    HitResult hit;
    GP::Point local{};
    // A MouseLeave keeps the empty hit and the zero local point.
    if (code != UIA::EventCode::MouseLeave) {
        hit = hitTestMouse(code, &event, m_pointer);
        if (hit.widget)
            local = relativeTo(m_pointer, hit.widget.get());
    }
    // With no capture, a filter that returns true or a claimed hit turns the event into
    // MouseLeave, so hover is dropped and no widget sees it. During a capture neither check
    // applies, so a drag keeps going.
    if (!m_capture && ((m_mouseFilter && m_mouseFilter(hit.widget.get(), code, &event)) || hit.claimed))
        code = UIA::EventCode::MouseLeave;

    switch (code) {
    case UIA::EventCode::MouseButton:
        if (event.action == UIA::MouseAction::Release)
            releaseStep(hit.widget, event);
        else
            pressStep(hit.widget, event, local);
        break;
    case UIA::EventCode::MouseDrag: {
        // The lowest-numbered held button is the one a drag reports.
        int held = -1;
        for (int button = 0; button < 5 && held < 0; ++button)
            if (m_buttons[static_cast<std::size_t>(button)] == 1)
                held = button;
        if (m_capture) {
            // The capture is repainted on every drag step with the pointer off it. Hover moves to
            // another widget only when the capture allows it with HoverDuringCapture.
            if (hit.widget.get() != m_capture)
                m_capture->markDirty(0);
            if (hit.widget && m_capture->hasFlag(WidgetFlags::HoverDuringCapture) && hit.widget.get() != m_capture)
                setHover(hit.widget);
            if (held >= 0)
                sendCode(m_capture, DragBase + held, {relativeTo(m_pointer, m_capture), event.modifiers});
        } else if (held >= 0 && hit.widget) {
            setHover(hit.widget);
            sendCode(m_hover, DragBase + held, {relativeTo(m_pointer, m_hover), event.modifiers});
        }
        break;
    }
    case UIA::EventCode::MouseMove:
        updateHover(hit.widget, m_pointer, event.modifiers);
        if (m_hover) {
            if (m_hoverObserver)
                m_hoverObserver(m_hover);
            if (m_pointerHelp)
                showPointerHelp(m_hover, m_pointer);
            sendCode(m_hover, UIA::EventCode::MouseMove, {local, event.modifiers});
        }
        break;
    case UIA::EventCode::MouseWheel: {
        if (!hit.widget || m_capture)
            break;
        // The button field carries the wheel amount with its sign flipped, and steps are delivered
        // only in whole units. For example, two events with button -60 give 0.5 each: the first is
        // stored, the second adds it to reach 1.0, so one step is sent and 0 is kept. A change of
        // sign drops the stored part. Action 1 selects the second axis.
        double x = -static_cast<double>(event.button) / 120.0;
        const int axis = event.action == 1 ? 1 : 0;
        double& remainder = m_wheelRemainders[static_cast<std::size_t>(axis)];
        if (std::signbit(x) == std::signbit(remainder))
            x += remainder;
        remainder = x;
        if (std::fabs(x) >= 1.0) {
            double whole = 0;
            remainder = std::modf(x, &whole);
            const WheelData wheel{local, event.modifiers, static_cast<std::int32_t>(whole), axis};
            // The default handleWheel passes the event to the parent.
            hit.widget->handleWheel(wheel, axis);
        }
        break;
    }
    case UIA::EventCode::MouseEnter:
        if (m_hoverObserver)
            m_hoverObserver(nullptr);
        setHover(hit.widget);
        break;
    case UIA::EventCode::MouseLeave:
        if (m_hoverObserver)
            m_hoverObserver(nullptr);
        if (m_pointerHelp)
            m_pointerHelp->hide();
        updateHover(nullptr, m_pointer, event.modifiers);
        m_doubleClick = false;
        break;
    case UIA::EventCode::MouseRelativeMove:
        // The record is the window's relative-motion record, passed on as it came.
        if (m_hover)
            sendCode(m_hover, UIA::EventCode::MouseRelativeMove, event);
        break;
    default:
        break;
    }
    return true;
}

// The chain runs from the first widget up to the root. Only widgets with the flag that are also
// enabled are asked, and the walk stops at the first one whose handleKey returns true. A null
// first widget gives false.
bool Pane::offerKey(Widget* first, std::uint32_t flag, std::int32_t code, const void* data) {
    // A handler may remove its widget, or an ancestor: each is held for its
    // call, and the walk goes on from the parent it has after the call.
    for (std::shared_ptr<Widget> w = shared(first); w; w = shared(w->parent()))
        if (w->hasFlag(flag) && w->isEnabled() && w->handleKey(code, data))
            return true;
    return false;
}

// The input widget's chain has priority. The focus chain is tried only while m_focusKeys is set.
bool Pane::dispatchKey(std::int32_t code, const void* data) {
    if (offerKey(m_input, WidgetFlags::AcceptsInput, code, data))
        return true;
    return m_focusKeys && offerKey(m_focus, WidgetFlags::Focusable, code, data);
}

// Codes 1000 to 1099 are treated as mouse events and need non-null data; codes 1100 to 1199 go to
// key dispatch; any other code is not handled.
bool Pane::handleEvent(std::int32_t code, void* data) {
    if (code >= 1000 && code <= 1099)
        return data && dispatchMouse(code, *static_cast<const UIA::MouseEventData*>(data));
    if (code >= 1100 && code <= 1199)
        return dispatchKey(code, data);
    return false;
}

}  // namespace VM::VWL
