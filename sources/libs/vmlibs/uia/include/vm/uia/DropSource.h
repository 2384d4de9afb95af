#pragma once
// The drag gesture: a left press on something draggable, then a move far
// enough (and, with a delay, long enough) starts a drag. Widgets that can be
// dragged derive from it.

#include "vm/gp/Geometry.h"

#include <cstdint>

namespace VM::UIA {

struct MouseEventData;

class DropSource {
public:
    enum eTrack : std::int32_t { kNothing = 0, kConsumed = 1, kStartDrag = 2 };

    using Clock = std::uint32_t (*)();  // milliseconds

    DropSource();
    virtual ~DropSource() = default;

    virtual bool acceptsPress(const MouseEventData& event) = 0;
    virtual void setDragDelay(std::int32_t ms) { m_dragDelay = ms; }

    // Feeds one mouse event (1000, 1001, 1002, 1005) to the gesture.
    std::int32_t trackMouse(std::int32_t code, const MouseEventData& event);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    std::int32_t dragDelay() const { return m_dragDelay; }
    // The performance counter unless replaced (tests).
    void setClock(Clock clock) { m_clock = clock; }

private:
    GP::Point m_pressPosition;
    std::uint32_t m_pressTime = 0;  // 0: no press pending
    std::int32_t m_dragDelay = 0;
    bool m_enabled = true;
    Clock m_clock;
};

}  // namespace VM::UIA
