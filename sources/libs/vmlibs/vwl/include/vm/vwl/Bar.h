#pragma once
// The box widget: lays its children out one after another along its
// direction, stretches them across it, can give one flexible child the length
// the others leave, and can take its breadth from its children.

#include "vm/vwl/Edge.h"
#include "vm/vwl/StylePainter.h"
#include "vm/vwl/WidgetTemplate.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace VM::VWL {

class Bar : public WidgetTemplate<Bar> {
public:
    Bar() = default;
    ~Bar() override;

    GP::Identifier typeName() const override;
    // The update pass calls it after the bar's rectangle changed.
    void onGeometryChanged() override { layout(); }
    void applyStyle() override;
    // Ignored along the direction while the bar's owner computes its length.
    void setWidth(std::int32_t width) override;
    void setHeight(std::int32_t height) override;

    // Direction: Edge::Right (left to right), Edge::Bottom (top to bottom),
    // Edge::Top (bottom to top), Edge::Left (right to left).
    std::shared_ptr<Bar> init(std::int32_t direction, const char* styleClass);
    // The breadth follows the tallest (or widest) child, before and after layout.
    std::shared_ptr<Bar> setAutoBreadth();
    Bar& styleBreadthFromChildren();
    // Position among the children of the child that takes the remaining
    // length; -1 for none.
    void setFlexibleChild(std::int32_t position);
    // The length along the direction is computed by the bar's owner.
    void setAutoLength(bool autoLength);

    void layout();
    // Any widget's children: the update page arranges its About overlay, a button, this way.
    static void arrangeChildren(Widget& bar, std::int32_t direction, std::int32_t spacing);

    std::int32_t direction() const { return m_direction; }
    std::int32_t spacing() const { return m_spacing; }
    std::int32_t flexibleChild() const { return m_flexibleChild; }
    bool autoLength() const { return m_autoLength; }
    bool hasAutoBreadth() const { return static_cast<bool>(m_autoBreadthHook); }
    bool isHorizontal() const { return isHorizontal(m_direction); }
    static bool isHorizontal(std::int32_t direction) { return direction == Edge::Right || direction == Edge::Left; }

protected:
    // "spacing" of the style sheet.
    std::int32_t m_spacing = 0;

private:
    void giveRemainingLength(Widget& flexible);

    std::int32_t m_direction = Edge::Bottom;
    std::int32_t m_flexibleChild = -1;
    std::function<void(Bar&)> m_autoBreadthHook;
    bool m_autoLength = false;
    // The painter caches the bar's style record while it paints.
    mutable StylePainter m_painterState;
};

}  // namespace VM::VWL
