/*
 * sendEvent and notify forward to the overridable handleEvent and onNotify, whose defaults do
 * nothing and report an event as unhandled. Destruction removes the target from the drag state so
 * that no drag refers to a freed target.
 */
#include "vm/uia/EventTarget.h"

#include "exchange/DragState.h"

namespace VM::UIA {

EventTarget::~EventTarget() { DETAIL::forgetDragTarget(this); }

bool EventTarget::sendEvent(std::int32_t code, void* data, std::uint64_t context) {
    return handleEvent(code, data, context);
}

void EventTarget::notify(std::int32_t code, void* data, std::uint64_t context) { onNotify(code, data, context); }

bool EventTarget::handleEvent(std::int32_t, void*, std::uint64_t) { return false; }

void EventTarget::onNotify(std::int32_t, void*, std::uint64_t) {}

}  // namespace VM::UIA
