#pragma once
// The drag-start side of a widget: the window layer's gesture fed with the
// pane's mouse codes.

#include "vm/uia/DropSource.h"
#include "vm/uia/EventData.h"

#include <cstdint>
#include <functional>

namespace VM::VWL {

class Pane;

class DragDropSource : public UIA::DropSource {
public:
    bool acceptsPress(const UIA::MouseEventData& event) override;

    // 0: go on to the widget's own handling; anything else keeps the code from it.
    std::int32_t handlePaneMouse(std::int32_t code, const void* data, Pane* pane);

    void setDragStart(std::function<void(const UIA::MouseEventData&)> start) { m_dragStart = std::move(start); }
    void setPressTest(std::function<bool()> test) { m_pressTest = std::move(test); }

private:
    std::function<void(const UIA::MouseEventData&)> m_dragStart;
    std::function<bool()> m_pressTest;
};

}  // namespace VM::VWL
