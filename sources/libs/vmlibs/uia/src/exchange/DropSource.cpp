/*
 * Decides, from mouse events, when a left-button press on a drag source has moved far enough and
 * waited long enough to start a drag. trackMouse keeps the press position and press time between
 * calls, and a press time of 0 means no press is pending. A button event that is not an accepted
 * left press clears the press, and so do a mouse leave and the start of a drag. Elapsed time is an
 * unsigned difference of 32-bit millisecond readings, so it stays right when the counter wraps.
 */
#include "vm/uia/DropSource.h"

#include "vm/gp/Counter.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"

namespace VM::UIA {

namespace {

// Compared with the squared distance: a move of (1,2) gives 5 and is still a click, while (2,2)
// gives 8 and is enough.
constexpr std::int64_t kDragDistanceSquared = 8;

// Truncated to 32 bits; only differences between readings are used.
std::uint32_t counterMilliseconds() {
    return static_cast<std::uint32_t>(GP::counterToMilliseconds(GP::performanceCounter()));
}

}  // namespace

DropSource::DropSource() : m_clock(&counterMilliseconds) {}

std::int32_t DropSource::trackMouse(std::int32_t code, const MouseEventData& event) {
    if (code == EventCode::MouseButton) {
        if (event.button == MouseButton::Left && event.action != MouseAction::Release &&
            event.action != MouseAction::DoubleClick && m_enabled && acceptsPress(event)) {
            m_pressPosition = event.position;
            // 0 means no press; a clock that reads 0 must not lose the press.
            m_pressTime = m_clock();
            if (m_pressTime == 0)
                m_pressTime = 1;
            return kConsumed;
        }
        m_pressTime = 0;
        return kNothing;
    }
    if (code == EventCode::MouseLeave) {
        m_pressTime = 0;
        return kNothing;
    }
    // Only moves and drags with a pending press are measured; every other code passes through
    // untouched.
    if ((code != EventCode::MouseDrag && code != EventCode::MouseMove) || m_pressTime == 0)
        return kNothing;
    // Widened to 64 bits so that neither the difference nor its square can overflow.
    const std::int64_t dx = std::int64_t(event.position.x) - m_pressPosition.x;
    const std::int64_t dy = std::int64_t(event.position.y) - m_pressPosition.y;
    const std::uint32_t elapsed = m_clock() - m_pressTime;
    // A 10-pixel move 50 ms after the press stays consumed when the delay is 200; a delay of 0 or
    // below is not checked at all.
    if (dx * dx + dy * dy < kDragDistanceSquared ||
        (m_dragDelay > 0 && elapsed < static_cast<std::uint32_t>(m_dragDelay)))
        return kConsumed;
    // Clearing the press means one press starts at most one drag.
    m_pressTime = 0;
    return kStartDrag;
}

}  // namespace VM::UIA
