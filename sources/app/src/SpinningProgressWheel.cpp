/*
 * Turns the busy wheel: its frame advances on every second tick the page forwards, and wraps after
 * twelve frames.
 */
#include "SpinningProgressWheel.h"

#include "PageAttributes.h"

#include <boost/format.hpp>

namespace VM {

SpinningProgressWheel::~SpinningProgressWheel() = default;

void SpinningProgressWheel::start() {
    m_running = true;
    m_tickCount = 0;
    m_frame = 0;
}

void SpinningProgressWheel::onTimer() {
    if (!m_running)
        return;
    ++m_tickCount;
    // Odd ticks return early, so the frame changes on ticks 2, 4, 6.
    if (m_tickCount % 2 != 0)
        return;
    m_frame = (m_frame + 1) % kFrames;
    setAttribute(PageAttributes::step(), (boost::format("S%u") % m_frame).str());
}

}  // namespace VM
