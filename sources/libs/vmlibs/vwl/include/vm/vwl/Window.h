#pragma once
// A top-level widget window: a native window and a pane in one object, with
// an off-screen canvas and one event timer that runs the cycle every tick.

#include "vm/gp/Region.h"
#include "vm/vwl/WindowingPane.h"

#include <memory>

namespace VM::UIA {
class EventTimer;
}

namespace VM::VWL {

class Canvas;

template <class WindowClass>
class Window : public WindowClass, public WindowingPane {
public:
    Window();
    ~Window() override;

    bool handleEvent(std::int32_t code, void* data, std::uint64_t context) override;
    bool handleEvent(std::int32_t code, void* data) override { return handleEvent(code, data, 0); }
    UIA::WindowBase* hostWindow() override { return this; }

    void repaintAll();

    Canvas& canvas() { return *m_canvas; }
    const GP::Region& dirty() const { return m_dirty; }
    UIA::EventTimer* timer() const { return m_timer; }

private:
    void takeClientSize();

    UIA::EventTimer* m_timer = nullptr;
    std::unique_ptr<Canvas> m_canvas;
    GP::Region m_dirty;
};

}  // namespace VM::VWL
