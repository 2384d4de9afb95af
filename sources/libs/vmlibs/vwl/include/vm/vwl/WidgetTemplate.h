#pragma once
// The class between Widget and a concrete widget: a painter and an
// after-layout hook that take the concrete type, so a widget's look and its
// post-layout step can be set as functions without another subclass.

#include "vm/vwl/Widget.h"

#include <functional>
#include <utility>

namespace VM::VWL {

template <class T>
class WidgetTemplate : public Widget {
public:
    using tPainter = std::function<void(const T&, PaintContext&)>;
    using tAfterLayoutHook = std::function<void(T&)>;

    void paint(PaintContext& context) override {
        if (m_painter)
            m_painter(static_cast<const T&>(*this), context);
    }
    void afterLayout() override {
        if (m_afterLayoutHook)
            m_afterLayoutHook(static_cast<T&>(*this));
    }

    void setPainter(tPainter painter) { m_painter = std::move(painter); }
    void setAfterLayoutHook(tAfterLayoutHook hook) { m_afterLayoutHook = std::move(hook); }
    bool hasPainter() const { return static_cast<bool>(m_painter); }

private:
    // Destroyed in reverse: the hook, then the painter.
    tPainter m_painter;
    tAfterLayoutHook m_afterLayoutHook;
};

}  // namespace VM::VWL
