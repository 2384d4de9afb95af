#pragma once
// The page's busy indicator: a bar whose twelve-frame picture the style sheet selects by
// the attribute "step". It has no timer of its own; the page calls onTimer on its ticks.

#include "vm/vwl/Bar.h"

#include <cstdint>

namespace VM {

class SpinningProgressWheel : public VWL::Bar {
public:
    static constexpr std::uint32_t kFrames = 12;

    SpinningProgressWheel() = default;
    ~SpinningProgressWheel() override;

    // One frame every second call while running.
    void onTimer() override;

    // From the first frame with the counters at 0; the attribute keeps its last value
    // until the second call.
    void start();
    // The counters and the attribute keep their values.
    void stop() { m_running = false; }

    bool running() const { return m_running; }
    std::uint32_t tickCount() const { return m_tickCount; }
    std::uint32_t frame() const { return m_frame; }

private:
    bool m_running = false;
    std::uint32_t m_tickCount = 0;
    std::uint32_t m_frame = 0;
};

}  // namespace VM
