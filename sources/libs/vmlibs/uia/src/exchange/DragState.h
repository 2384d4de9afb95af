#pragma once
// What the process knows about the drag in progress, on the user-interface
// thread only: over our windows (who accepts it, who listens) and, for a drag
// we started, who hears its end.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace VM::UIA {
class DragPayload;
class EventTarget;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

struct DragState {
    EventTarget* acceptingTarget = nullptr;
    std::int32_t acceptedEffect = 0;
    std::vector<EventTarget*> listeners;  // of the last 1300
    EventTarget* sourceTarget = nullptr;
    std::function<void()> completion;
    std::shared_ptr<DragPayload> internalPayload;  // alive until our drag ends
    bool running = false;
};

DragState& dragState();

}  // namespace VM::UIA::DETAIL
