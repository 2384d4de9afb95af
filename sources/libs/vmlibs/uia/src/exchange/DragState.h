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
struct DragEventData;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

class HeldTargets;

struct DragState {
    ~DragState();

    EventTarget* acceptingTarget = nullptr;
    std::int32_t acceptedEffect = 0;
    std::vector<EventTarget*> listeners;  // of the last 1300
    EventTarget* sourceTarget = nullptr;
    std::function<void()> completion;
    std::shared_ptr<DragPayload> internalPayload;  // alive until our drag ends
    bool running = false;
    // Targets taken out of the state while their events are being sent.
    std::vector<HeldTargets*> held;
    // Records whose handlers are running.
    std::vector<DragEventData*> records;
};

DragState& dragState();

// A target is going away: the drag state, every list of targets being
// called and every record being filled forget it. Called by every target's destructor.
void forgetDragTarget(const EventTarget* target);

// Targets about to be called one after another: an event handler may delete a
// later one, which then reads as null here instead of dangling.
class HeldTargets {
public:
    explicit HeldTargets(std::vector<EventTarget*> targets);
    ~HeldTargets();
    HeldTargets(const HeldTargets&) = delete;
    HeldTargets& operator=(const HeldTargets&) = delete;

    std::size_t size() const { return m_targets.size(); }
    EventTarget* operator[](std::size_t index) const { return m_targets[index]; }
    void forget(const EventTarget* target);

private:
    std::vector<EventTarget*> m_targets;
};

// A record handed to handlers: a target listed in it and deleted before the
// handlers return reads as null there instead of dangling.
class HeldRecord {
public:
    explicit HeldRecord(DragEventData& record);
    ~HeldRecord();
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;

private:
    DragEventData& m_record;
};

}  // namespace VM::UIA::DETAIL
