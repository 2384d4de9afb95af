/*
 * Lays out a bar's placed children one after another from an edge, with spacing and outer margins.
 * One flexible child can be stretched to fill the remaining length, and the bar's breadth can
 * follow its children. layout runs the breadth hook, then sizes the flexible child, then places
 * the children. applyStyle reads spacing before the generic style, then reports sheet sizes that
 * the bar computes itself.
 */
#include "vm/vwl/Bar.h"

#include "vm/vwl/Library.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/WidgetStyleAccess.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace VM::VWL {

namespace {

// Placed children take part in the arrangement: shown, and in the flow.
bool isPlaced(const Widget& child) { return child.isEffectivelyVisible() && !child.isOutOfFlow(); }

// A size the sheet gives although the bar computes it: reported, and then
// overwritten by the next layout.
void warnIfGiven(const Bar& bar, GP::Identifier property, const char* computedBy) {
    // Only whether the sheet sets the property matters; its value is ignored.
    bool found = false;
    bar.getStyleInt(property, 0, &found);
    if (!found)
        return;
    // The first matching rule's source and line tell where the size is given. With no matching
    // rule, that place is left empty.
    const std::vector<const StyleRule*> rules = matchingRulesFor(bar, property);
    const std::string where =
        rules.empty() ? std::string()
                      : fmt::format("{0}:{1}", rules.front()->selector->source.str(), rules.front()->selector->line);
    broadcastDiagnostic(
        fmt::format("Layout contradiction - {0} of Bar {1} is given at line {2} of the stylesheet but also computed "
                    "automatically by {3}!!!",
                    property.str(), bar.id().str(), where, computedBy));
}

}  // namespace

Bar::~Bar() = default;

GP::Identifier Bar::typeName() const {
    static const GP::Identifier name(std::string("Bar"));
    return name;
}

// A change of direction forces a new layout. The painter, dirty mark and style class are set on
// every call, and the bar is returned for chaining.
std::shared_ptr<Bar> Bar::init(std::int32_t direction, const char* styleClass) {
    if (direction != m_direction) {
        m_direction = direction;
        invalidateLayout();
    }
    setPainter([](const Bar& bar, PaintContext& context) { bar.m_painterState.paint(bar, context); });
    markDirty(0);
    setStyleClass(styleClass);
    return std::static_pointer_cast<Bar>(shared_from_this());
}

// Breadth follows the children both during layout and after it, and automatic length is switched
// off.
std::shared_ptr<Bar> Bar::setAutoBreadth() {
    m_autoBreadthHook = [](Bar& bar) { bar.styleBreadthFromChildren(); };
    setAfterLayoutHook([](Bar& bar) { bar.styleBreadthFromChildren(); });
    invalidateLayout();
    m_autoLength = false;
    return std::static_pointer_cast<Bar>(shared_from_this());
}

void Bar::setFlexibleChild(std::int32_t position) {
    if (position == m_flexibleChild)
        return;
    m_flexibleChild = position;
    invalidateLayout();
}

void Bar::setAutoLength(bool autoLength) {
    if (autoLength == m_autoLength)
        return;
    m_autoLength = autoLength;
    invalidateLayout();
}

// With automatic length, calls that would set the length axis (width when horizontal, height
// otherwise) are dropped.
void Bar::setWidth(std::int32_t width) {
    if (m_autoLength && isHorizontal())
        return;
    Widget::setWidth(width);
}

void Bar::setHeight(std::int32_t height) {
    if (m_autoLength && !isHorizontal())
        return;
    Widget::setHeight(height);
}

// Breadth is the largest child extent across the bar plus the bar's margins. For example, in a
// horizontal bar, children 20 and 30 high with outer top/bottom 2+2 give 34, and margins 4+4 give
// height 42. Children that are not effectively visible do not count.
Bar& Bar::styleBreadthFromChildren() {
    const bool horizontal = isHorizontal();
    std::int32_t extent = 0;
    for (const auto& child : children()) {
        if (!child->isEffectivelyVisible())
            continue;
        const Box& om = child->outerMargins();
        const std::int32_t e =
            horizontal ? om.top + om.bottom + child->size().height : om.left + om.right + child->size().width;
        extent = std::max(extent, e);
    }
    const Box& m = margins();
    if (horizontal)
        setSize({size().width, m.top + m.bottom + extent});
    else
        setSize({m.left + m.right + extent, size().height});
    return *this;
}

// The flexible child gets the inner length minus its own outer margins and, for every other placed
// child, its size, outer margins and one spacing. For example, width 200, margins 5+5, and two
// others 40 and 50 wide with spacing 4 give 200-10-98 = 92.
void Bar::giveRemainingLength(Widget& flexible) {
    const bool horizontal = isHorizontal();
    std::int32_t others = 0;
    for (const auto& child : children()) {
        if (child.get() == &flexible || !isPlaced(*child))
            continue;
        const Box& om = child->outerMargins();
        others += horizontal ? m_spacing + om.left + om.right + child->size().width
                             : m_spacing + om.top + om.bottom + child->size().height;
    }
    const Box& m = margins();
    const Box& fm = flexible.outerMargins();
    if (horizontal)
        flexible.setSize({size().width - m.left - m.right - fm.left - fm.right - others, flexible.size().height});
    else
        flexible.setSize({flexible.size().width, size().height - m.top - m.bottom - fm.top - fm.bottom - others});
}

void Bar::layout() {
    if (m_autoBreadthHook)
        m_autoBreadthHook(*this);
    const bool knownDirection = m_direction == Edge::Right || m_direction == Edge::Bottom || m_direction == Edge::Top ||
                                m_direction == Edge::Left;
    // Only the four edge directions use a flexible child. The index counts all children, placed or
    // not.
    if (knownDirection && m_flexibleChild >= 0 && static_cast<std::size_t>(m_flexibleChild) < children().size())
        giveRemainingLength(*children()[static_cast<std::size_t>(m_flexibleChild)]);
    arrangeChildren(*this, m_direction, m_spacing);
}

// Right and Bottom run forward from 0; Top and Left run backward from the inner height or width.
// Each child is stretched across the bar less its outer margins, and positions start inside the
// bar's margins. For example, going Right with spacing 4, a first child 30 wide with outer left 2
// and right 3 sits at x 2, and the next one starts at 39. Any other direction places nothing.
void Bar::arrangeChildren(Widget& bar, std::int32_t direction, std::int32_t spacing) {
    const Box& m = bar.margins();
    const GP::Size box{bar.size().width - m.left - m.right, bar.size().height - m.top - m.bottom};
    std::int32_t along = 0;
    if (direction == Edge::Top)
        along = box.height;
    else if (direction == Edge::Left)
        along = box.width;
    else if (direction != Edge::Right && direction != Edge::Bottom)
        return;

    for (const auto& child : bar.children()) {
        if (!isPlaced(*child))
            continue;
        Widget& c = *child;
        const Box& om = c.outerMargins();
        switch (direction) {
        case Edge::Right:
            c.setPosition({along + om.left, om.top});
            c.setHeight(box.height - om.bottom - om.top);
            along += c.size().width + om.right + om.left + spacing;
            break;
        case Edge::Bottom:
            c.setPosition({om.left, along + om.top});
            c.setWidth(box.width - om.right - om.left);
            along += om.bottom + om.top + c.size().height + spacing;
            break;
        case Edge::Top: {
            const std::int32_t y = along - om.bottom - c.size().height;
            c.setPosition({om.left, y});
            c.setWidth(box.width - om.right - om.left);
            along = y - om.top - spacing;
            break;
        }
        case Edge::Left: {
            const std::int32_t x = along - c.size().width - om.right;
            c.setPosition({x, om.top});
            c.setHeight(box.height - om.bottom - om.top);
            along = x - om.left - spacing;
            break;
        }
        }
    }
}

// Spacing keeps its current value when the sheet does not set it. Afterwards, a sheet size on an
// axis the bar computes is reported, as is a flexible child combined with automatic length.
void Bar::applyStyle() {
    m_spacing = getStyleInt(PropertyNames::spacing, m_spacing);
    Widget::applyStyle();
    const bool horizontal = isHorizontal();
    if (m_autoBreadthHook)
        warnIfGiven(*this, horizontal ? PropertyNames::height : PropertyNames::width, "styleBreadthXXX");
    if (m_autoLength) {
        if (m_flexibleChild != -1)
            broadcastDiagnostic(fmt::format(
                " Layout contradiction - Bar {0} has a flexible element, but is also computed automatically by "
                "styleLengthXXX!!!",
                id().str()));
        warnIfGiven(*this, horizontal ? PropertyNames::width : PropertyNames::height, "styleLengthXXX");
    }
}

}  // namespace VM::VWL
