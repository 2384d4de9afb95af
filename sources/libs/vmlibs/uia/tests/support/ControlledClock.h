#pragma once
// A clock for a skin's meter that the test moves: it stands still, unless told
// to move on at each reading, and jumps when the test says, or after a given
// number of readings; it counts its readings. Never goes back, as a steady
// clock never does. Copies of its function share its state.

#include "vm/uia/InputMeter.h"

#include <cstdint>
#include <memory>

namespace VM::UIA::Testing {

class ControlledClock {
public:
    InputMeter::tClock function() const {
        return [state = m_state] {
            ++state->readings;
            if (state->jumpAt != 0 && state->readings == state->jumpAt)
                state->now += state->jumpBy;
            const std::uint64_t now = state->now;
            state->now += state->step;
            return now;
        };
    }
    // Moves on now, by so many nanoseconds.
    void pass(std::uint64_t nanoseconds) { m_state->now += nanoseconds; }
    // Each reading moves it on by so many nanoseconds after it is read.
    void stepEachReading(std::uint64_t nanoseconds) { m_state->step = nanoseconds; }
    // The reading that many readings from now sees the clock moved on by so many nanoseconds.
    void jumpAfter(std::uint64_t readings, std::uint64_t nanoseconds) {
        m_state->jumpAt = m_state->readings + readings;
        m_state->jumpBy = nanoseconds;
    }
    std::uint64_t readings() const { return m_state->readings; }
    std::uint64_t now() const { return m_state->now; }

private:
    struct State {
        std::uint64_t now = 1'000'000'000;
        std::uint64_t step = 0;
        std::uint64_t readings = 0;
        std::uint64_t jumpAt = 0;
        std::uint64_t jumpBy = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace VM::UIA::Testing
