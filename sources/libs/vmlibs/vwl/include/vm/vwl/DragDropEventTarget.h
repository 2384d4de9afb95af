#pragma once
// The drag events of a widget: handlers chosen when a drag enters, asked on
// drop, told when it leaves.

#include "vm/uia/EventTarget.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace VM::UIA {
struct DragEventData;
}

namespace VM::VWL {

class DragDropEventTarget : public UIA::EventTarget {
public:
    struct DropHandler {
        std::function<bool(std::int32_t code, const UIA::DragEventData& event)> accepts;
        std::function<void()> leave;
        std::function<bool(const UIA::DragEventData& event)> drop;
        std::int32_t formatId = 0;  // keyed handlers only
    };

    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;
    void onNotify(std::int32_t code, void* data, std::uint64_t context) override;

    void addDropHandler(DropHandler handler) { m_handlers.push_back(std::move(handler)); }
    void addKeyedDropHandler(DropHandler handler) { m_keyedHandlers.push_back(std::move(handler)); }
    void addDragLeaveListener(DropHandler handler) { m_leaveListeners.push_back(std::move(handler)); }

private:
    std::vector<DropHandler> m_handlers;
    std::vector<DropHandler> m_keyedHandlers;
    std::vector<DropHandler> m_leaveListeners;
    const DropHandler* m_chosen = nullptr;
};

}  // namespace VM::VWL
