/*
 * Turns a pane's left-button and leave events into trackMouse calls and starts a drag when
 * trackMouse answers 2 during a LeftDrag.
 */
#include "vm/vwl/DragDropSource.h"

#include "vm/uia/EventCode.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/PaneEventCode.h"

namespace VM::VWL {

// Without a press test, no press is accepted.
bool DragDropSource::acceptsPress(const UIA::MouseEventData&) { return m_pressTest ? m_pressTest() : false; }

std::int32_t DragDropSource::handlePaneMouse(std::int32_t code, const void* data, Pane* pane) {
    const auto& event = *static_cast<const UIA::MouseEventData*>(data);
    switch (code) {
    case UIA::EventCode::MouseLeave:
        trackMouse(UIA::EventCode::MouseLeave, event);
        return 0;
    case PaneEventCode::LeftPress:
        return trackMouse(UIA::EventCode::MouseButton, event);
    case PaneEventCode::LeftRelease:
        // Releases and leaves are still tracked, but their answer is always 0.
        trackMouse(UIA::EventCode::MouseButton, event);
        return 0;
    case PaneEventCode::LeftDrag: {
        const std::int32_t answer = trackMouse(UIA::EventCode::MouseDrag, event);
        if (answer == 1)
            return 1;
        // On 2 the pane's hover and capture are cleared before the drag-start callback runs, and 2
        // is passed on.
        if (answer == 2) {
            if (pane)
                pane->clearHoverAndCapture();
            if (m_dragStart)
                m_dragStart(event);
            return 2;
        }
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace VM::VWL
