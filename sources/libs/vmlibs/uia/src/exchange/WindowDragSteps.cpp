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

constexpr std::int32_t kScrollEffect = static_cast<std::int32_t>(0x80000000u);

void notifyAll(const std::vector<EventTarget*>& listeners, std::int32_t code, void* data) {
    for (EventTarget* listener : listeners)
        listener->notify(code, data, 0);
}

// Our internal data from another window is only meaningful to that window.
bool comesFromAnotherWindow(const DragEventData& data, const WindowBase* self) {
    if (data.data == nullptr)
        return false;
    InternalClipBoardFormat internal;
    return data.data->readFormat(internal) && internal.sourceWindow() != self;
}

}  // namespace

bool dragOverStep(EventTarget& window, const WindowBase* self, DragEventData& data) {
    DragState& state = dragState();
    EventTarget* const previous = std::exchange(state.acceptingTarget, nullptr);
    state.acceptedEffect = 0;
    if (comesFromAnotherWindow(data, self))
        return false;

    const bool taken = window.sendEvent(EventCode::DragOver, &data, 0);
    notifyAll(data.listeners, EventCode::DragOver, &data);
    if (taken) {
        if (data.acceptingTarget != nullptr) {
            state.acceptingTarget = data.acceptingTarget;
            state.acceptedEffect = data.effect & ~kScrollEffect;
        } else if (data.effect == kScrollEffect && !data.listeners.empty()) {
            state.acceptingTarget = data.listeners.front();
            state.acceptedEffect = 0;
        }
    }
    if (previous != nullptr && previous != state.acceptingTarget)
        previous->sendEvent(EventCode::DragLeave, nullptr, 0);
    state.listeners = data.listeners;
    return taken;
}

void dragLeaveStep() {
    DragState& state = dragState();
    EventTarget* const accepting = std::exchange(state.acceptingTarget, nullptr);
    state.acceptedEffect = 0;
    if (accepting != nullptr)
        accepting->sendEvent(EventCode::DragLeave, nullptr, 0);
    const std::vector<EventTarget*> listeners = std::exchange(state.listeners, {});
    notifyAll(listeners, EventCode::DragLeave, nullptr);
}

void dropStep(DragEventData& data) {
    DragState& state = dragState();
    EventTarget* const accepting = std::exchange(state.acceptingTarget, nullptr);
    const std::vector<EventTarget*> listeners = std::exchange(state.listeners, {});
    data.effect = 0;
    if (accepting != nullptr) {
        data.effect = state.acceptedEffect;
        if (data.effect != 0) {
            accepting->sendEvent(EventCode::Drop, &data, 0);
            notifyAll(listeners, EventCode::Drop, &data);
        }
        accepting->sendEvent(EventCode::DragLeave, nullptr, 0);
    }
    notifyAll(listeners, EventCode::DragLeave, nullptr);
    state.acceptedEffect = 0;
}

void dragFinishedStep(std::int32_t result) {
    DragState& state = dragState();
    EventTarget* const source = std::exchange(state.sourceTarget, nullptr);
    const std::vector<EventTarget*> listeners = std::exchange(state.listeners, {});
    if (source != nullptr)
        source->sendEvent(EventCode::DragFinished, &result, 0);
    notifyAll(listeners, EventCode::DragFinished, &result);
}

}  // namespace VM::UIA::DETAIL
