/*
 * Picks a drop handler on each DragOver and remembers it in m_chosen. Keyed handlers whose format
 * matches the payload's type id are tried first, then the general handlers in order. Drop forwards
 * to the chosen handler, and DragLeave clears the choice and calls its leave. A DragLeave
 * notification calls every leave listener.
 */
#include "vm/vwl/DragDropEventTarget.h"

#include "vm/uia/DragDropDelegate.h"
#include "vm/uia/DragPayload.h"
#include "vm/uia/EventCode.h"
#include "vm/uia/EventData.h"

namespace VM::VWL {

bool DragDropEventTarget::handleEvent(std::int32_t code, void* data, std::uint64_t) {
    auto* event = static_cast<UIA::DragEventData*>(data);
    switch (code) {
    case UIA::EventCode::DragOver: {
        // The choice is reset first, so a refused DragOver leaves nothing stale for Drop.
        m_chosen = nullptr;
        if (!event)
            return false;
        // The internal payload is looked up only when there are keyed handlers to match against.
        UIA::DragPayload* payload = m_keyedHandlers.empty() ? nullptr : UIA::dragInternalData(*event);
        if (payload)
            for (const DropHandler& handler : m_keyedHandlers)
                if (handler.formatId == payload->typeId() && handler.accepts && handler.accepts(code, *event)) {
                    // The first accepting handler wins; m_chosen points into the handler vector,
                    // so that vector must not change between DragOver and Drop.
                    m_chosen = &handler;
                    return true;
                }
        for (const DropHandler& handler : m_handlers)
            if (handler.accepts && handler.accepts(code, *event)) {
                m_chosen = &handler;
                return true;
            }
        return false;
    }
    case UIA::EventCode::Drop:
        // A drop that no handler accepted (or that never entered) is not ours.
        if (!m_chosen || !m_chosen->drop || !event)
            return false;
        return m_chosen->drop(*event);
    case UIA::EventCode::DragLeave: {
        if (!m_chosen)
            return false;
        const DropHandler* chosen = m_chosen;
        // The choice is cleared before leave runs, so a leave that re-enters finds no handler
        // chosen.
        m_chosen = nullptr;
        if (chosen->leave)
            chosen->leave();
        return true;
    }
    default:
        return false;
    }
}

void DragDropEventTarget::onNotify(std::int32_t code, void*, std::uint64_t) {
    if (code != UIA::EventCode::DragLeave)
        return;
    for (const DropHandler& listener : m_leaveListeners)
        if (listener.leave)
            listener.leave();
}

}  // namespace VM::VWL
