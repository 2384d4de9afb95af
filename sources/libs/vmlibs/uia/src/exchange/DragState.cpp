/*
 * Keeps the process-wide drag state and unhooks destroyed event targets from it. HeldTargets lists
 * and HeldRecord-wrapped event records register with the state when constructed and leave it when
 * destroyed. This lets forgetDragTarget clear a dying target from the state, from every live held
 * list and from every live record.
 */
#include "exchange/DragState.h"

#include "vm/uia/DragPayload.h"
#include "vm/uia/EventData.h"

#include <algorithm>

namespace VM::UIA::DETAIL {

namespace {

// Targets destroyed during static destruction must not reach a destroyed state.
bool stateGone = false;

}  // namespace

// Marks the state as destroyed, so any later forgetDragTarget returns at once.
DragState::~DragState() { stateGone = true; }

DragState& dragState() {
    static DragState state;
    return state;
}

void forgetDragTarget(const EventTarget* target) {
    if (stateGone || target == nullptr)
        return;
    DragState& state = dragState();
    if (state.acceptingTarget == target) {
        state.acceptingTarget = nullptr;
        state.acceptedEffect = 0;
    }
    if (state.sourceTarget == target)
        state.sourceTarget = nullptr;
    // The state's own listeners are erased, while held lists and records get null in place, which
    // keeps their lengths unchanged.
    state.listeners.erase(std::remove(state.listeners.begin(), state.listeners.end(), target), state.listeners.end());
    for (HeldTargets* held : state.held)
        held->forget(target);
    for (DragEventData* record : state.records) {
        if (record->acceptingTarget == target)
            record->acceptingTarget = nullptr;
        std::replace(record->listeners.begin(), record->listeners.end(), const_cast<EventTarget*>(target),
                     static_cast<EventTarget*>(nullptr));
    }
}

HeldTargets::HeldTargets(std::vector<EventTarget*> targets) : m_targets(std::move(targets)) {
    dragState().held.push_back(this);
}

HeldTargets::~HeldTargets() {
    auto& held = dragState().held;
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void HeldTargets::forget(const EventTarget* target) {
    std::replace(m_targets.begin(), m_targets.end(), const_cast<EventTarget*>(target),
                 static_cast<EventTarget*>(nullptr));
}

// Registers the caller's record by its address, so the record must outlive this holder.
HeldRecord::HeldRecord(DragEventData& record) : m_record(record) { dragState().records.push_back(&m_record); }

HeldRecord::~HeldRecord() {
    auto& records = dragState().records;
    records.erase(std::remove(records.begin(), records.end(), &m_record), records.end());
}

}  // namespace VM::UIA::DETAIL
