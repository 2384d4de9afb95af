/*
 * Runs each stage of a drag over one of our windows against the process-wide drag state.
 * dragOverStep asks the window and its listeners, records who accepted and with which effect, and
 * tells a previous acceptor that it lost the drag; dragLeaveStep, dropStep and dragFinishedStep
 * then use up that state. Each step takes the targets it will call out of the state and wraps them
 * in HeldTargets before sending anything. A handler that deletes a target therefore leaves a null
 * behind instead of a dangling pointer, and events sent from handlers find the state already
 * reset.
 */
#include "exchange/WindowDragSteps.h"

#include "exchange/DragState.h"
#include "vm/uia/DataObjectHolder.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"
#include "vm/uia/EventTarget.h"
#include "vm/uia/InternalClipBoardFormat.h"

#include <utility>

namespace VM::UIA::DETAIL {

namespace {

// The scroll flag is stripped from an accepted effect. An effect of the bare flag with no
// accepting target passes acceptance to the first listener, with effect 0.
constexpr std::int32_t kScrollEffect = static_cast<std::int32_t>(0x80000000u);

// Each listener is read when its turn comes: an earlier one may have deleted it.
void notifyAll(const HeldTargets& listeners, std::int32_t code, void* data) {
    for (std::size_t i = 0; i < listeners.size(); ++i)
        if (EventTarget* listener = listeners[i])
            listener->notify(code, data, 0);
}

// Our internal data from another window is only meaningful to that window.
bool comesFromAnotherWindow(const DragEventData& data, const WindowBase* self) {
    if (data.data == nullptr)
        return false;
    InternalClipBoardFormat internal;
    // Data without the internal format does not count as coming from another window.
    return data.data->readFormat(internal) && internal.sourceWindow() != self;
}

}  // namespace

bool dragOverStep(EventTarget& window, const WindowBase* self, DragEventData& data) {
    DragState& state = dragState();
    // The previous acceptor is taken out of the state and held, so that it can still be told to
    // leave below.
    const HeldTargets previous({std::exchange(state.acceptingTarget, nullptr)});
    state.acceptedEffect = 0;
    // Returns before the window is asked; the acceptor taken above stays out of the state.
    if (comesFromAnotherWindow(data, self))
        return false;

    // The handler may list a target and delete it before it returns.
    const HeldRecord record(data);
    const bool taken = window.sendEvent(EventCode::DragOver, &data, 0);
    // The record's targets, and the first listener, are also read only while they live.
    const HeldTargets accepting({data.acceptingTarget});
    const HeldTargets listeners(data.listeners);
    notifyAll(listeners, EventCode::DragOver, &data);
    // Only when the window took the event, and an explicit acceptor wins over the scroll-only
    // listener.
    if (taken) {
        if (accepting[0] != nullptr) {
            state.acceptingTarget = accepting[0];
            state.acceptedEffect = data.effect & ~kScrollEffect;
        } else if (data.effect == kScrollEffect && listeners.size() > 0 && listeners[0] != nullptr) {
            state.acceptingTarget = listeners[0];
            state.acceptedEffect = 0;
        }
    }
    // A target that accepts again gets no leave event: a control accepting on every move sees no
    // leave between moves.
    if (previous[0] != nullptr && previous[0] != state.acceptingTarget)
        previous[0]->sendEvent(EventCode::DragLeave, nullptr, 0);
    // After the leave event: a target it deleted is already null in both.
    state.listeners.clear();
    // Kept for the leave, drop and finish steps, without listeners deleted in the meantime.
    for (std::size_t i = 0; i < listeners.size(); ++i)
        if (listeners[i] != nullptr)
            state.listeners.push_back(listeners[i]);
    return taken;
}

void dragLeaveStep() {
    DragState& state = dragState();
    // Both the acceptor and the listeners leave the state before any event is sent.
    const HeldTargets accepting({std::exchange(state.acceptingTarget, nullptr)});
    state.acceptedEffect = 0;
    const HeldTargets listeners(std::exchange(state.listeners, {}));
    if (accepting[0] != nullptr)
        accepting[0]->sendEvent(EventCode::DragLeave, nullptr, 0);
    notifyAll(listeners, EventCode::DragLeave, nullptr);
}

void dropStep(DragEventData& data) {
    DragState& state = dragState();
    const HeldTargets accepting({std::exchange(state.acceptingTarget, nullptr)});
    const HeldTargets listeners(std::exchange(state.listeners, {}));
    // The effect stays 0 unless someone accepted, and an acceptor whose effect was 0 gets no drop,
    // only the leave event.
    data.effect = 0;
    if (accepting[0] != nullptr) {
        data.effect = state.acceptedEffect;
        if (data.effect != 0) {
            accepting[0]->sendEvent(EventCode::Drop, &data, 0);
            notifyAll(listeners, EventCode::Drop, &data);
        }
        // Checked again because a Drop handler may have deleted the acceptor, which then reads as
        // null.
        if (accepting[0] != nullptr)
            accepting[0]->sendEvent(EventCode::DragLeave, nullptr, 0);
    }
    // Listeners get the leave event even when nobody accepted.
    notifyAll(listeners, EventCode::DragLeave, nullptr);
    state.acceptedEffect = 0;
}

void dragFinishedStep(std::int32_t result) {
    DragState& state = dragState();
    // The result is passed by the address of the local copy, so handlers may read it only during
    // the call.
    const HeldTargets source({std::exchange(state.sourceTarget, nullptr)});
    const HeldTargets listeners(std::exchange(state.listeners, {}));
    if (source[0] != nullptr)
        source[0]->sendEvent(EventCode::DragFinished, &result, 0);
    notifyAll(listeners, EventCode::DragFinished, &result);
}

}  // namespace VM::UIA::DETAIL
