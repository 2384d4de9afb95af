/*
 * Keeps a tree of widgets: each parent owns its children through shared pointers, while each child
 * holds a raw pointer back to its parent and to the pane it belongs to. addChild, removeChildAt
 * and moveToPane keep those pointers in step, calling onAttach(false) and the pane's forgetWidget
 * whenever a widget leaves a pane. Geometry, visibility, style and attribute setters all lead into
 * invalidateLayout, which either repaints at once or, for RelayoutOnInvalidate widgets, asks the
 * pane for a relayout. Each widget also counts the WantsPostPaint widgets below it, and every add
 * or remove pushes that count up through all ancestors. Hover, focus, input and capture are read
 * from the pane, not stored on the widget.
 */
#include "vm/vwl/Widget.h"

#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include "widget/RectMath.h"

#include <algorithm>

namespace VM::VWL {

Widget::Widget() : m_id(GP::Identifier::empty()), m_styleClass(GP::Identifier::empty()) {}

// Children are detached one level down by hand. Grandchildren leave the pane through
// moveToPane(nullptr), then each child is unhooked from its pane with Live cleared, and finally
// its parent pointer is nulled. A child that has already moved to another parent is skipped.
Widget::~Widget() {
    // Walked as a copy: a child's onAttach may still change the list.
    for (const auto& child : childrenSnapshot()) {
        if (child->m_parent != this)
            continue;
        for (const auto& grandChild : child->childrenSnapshot())
            if (grandChild->m_parent == child.get())
                grandChild->moveToPane(nullptr);
        if (child->m_pane) {
            child->onAttach(false);
            Pane* pane = child->m_pane;
            child->m_pane = nullptr;
            pane->forgetWidget(child.get());
            child->m_flags &= ~WidgetFlags::Live;
        }
        child->m_parent = nullptr;
    }
    const std::int32_t own = hasFlag(WidgetFlags::WantsPostPaint) ? 1 : 0;
    const std::int32_t delta = own - m_postPaintDescendants;
    m_postPaintDescendants = own;
    for (Widget* ancestor = m_parent; ancestor; ancestor = ancestor->m_parent)
        ancestor->m_postPaintDescendants += delta;
    forgetCachedRules();
    m_children.clear();
    m_zOrdered.clear();
    invalidateLayout();
    // A pane must never keep a pointer (a timer above all) to a widget that is gone.
    if (m_pane)
        m_pane->forgetWidget(this);
    StyleSheetManager::instance().eraseWidget(this);
}

// By default a wheel event bubbles from parent to parent and ends at the root unhandled.
void Widget::handleWheel(const WheelData& wheel, std::int32_t axis) {
    if (m_parent)
        m_parent->handleWheel(wheel, axis);
}

void Widget::setWidth(std::int32_t width) { setSize({width, m_size.height}); }

void Widget::setHeight(std::int32_t height) { setSize({m_size.width, height}); }

// The amount this subtree adds to an ancestor's count: its descendants, plus one when the widget
// itself wants post paint.
std::int32_t Widget::postPaintContribution() const {
    return m_postPaintDescendants + (hasFlag(WidgetFlags::WantsPostPaint) ? 1 : 0);
}

// Applies the delta to this widget and to every ancestor. Callers pass a child's contribution,
// positive when it is added and negative when it is removed.
void Widget::addToPostPaintCount(std::int32_t delta) {
    for (Widget* w = this; w; w = w->m_parent)
        w->m_postPaintDescendants += delta;
}

// A null child or the widget itself is ignored, and the child's id is overwritten either way. A
// child that already has a parent is first removed there, which also takes it off the old pane,
// and is then moved onto this pane. The z-order cache is cleared so the order is rebuilt with the
// new child.
void Widget::addChild(std::shared_ptr<Widget> child, const std::string& id) {
    if (!child || child.get() == this)
        return;
    child->m_id = GP::Identifier(id);
    if (Widget* oldParent = child->m_parent) {
        // Its cached candidate rules were matched against the old ancestors.
        child->forgetCachedRules();
        oldParent->removeChildAt(oldParent->indexOfChild(child.get()));
    }
    child->m_parent = this;
    child->moveToPane(m_pane);
    child->m_flags |= WidgetFlags::Restyle;
    child->invalidateLayout();
    for (const auto& grandChild : child->m_children)
        grandChild->markRestyle();
    StyleSheetManager::instance().invalidateWidget(this);
    invalidateLayout();
    m_children.push_back(child);
    m_zOrdered.clear();
    addToPostPaintCount(child->postPaintContribution());
}

// Returns size() when the child is not found, and removeChildAt rejects that as out of range.
std::size_t Widget::indexOfChild(const Widget* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return i;
    return m_children.size();
}

// The local shared pointer keeps the child alive through its detach. Its post-paint share is taken
// off before it leaves the pane.
bool Widget::removeChildAt(std::size_t position) {
    if (position >= m_children.size())
        return false;
    std::shared_ptr<Widget> child = std::move(m_children[position]);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(position));
    // Overlays of the leaving subtree may lie outside this widget: their
    // pixels are repainted with this widget's.
    if (m_pane)
        for (const auto& overlay : m_pane->overlays())
            if (child->isOrHolds(overlay.get()) && !overlay->m_clip.isEmpty()) {
                // Overlay clips are absolute, so each one is shifted into this widget's local
                // coordinates before it is added to the dirty region.
                m_dirtyRegion.addRect(DETAIL::offset(overlay->m_clip, -m_absolutePosition.x, -m_absolutePosition.y));
                m_pane->orUpdateFlags(Pane::UpdateRepaint);
            }
    m_zOrdered.clear();
    addToPostPaintCount(-child->postPaintContribution());
    child->moveToPane(nullptr);
    child->m_parent = nullptr;
    invalidateLayout();
    return true;
}

std::vector<std::shared_ptr<Widget>> Widget::childrenSnapshot() const { return m_children; }

// Children move first, so onAttach(false) runs on the deepest widgets before their ancestors. Live
// is cleared on every widget, even when the pane stays the same.
void Widget::moveToPane(Pane* pane) {
    // A child's onAttach may add or remove children; one that left is not moved.
    for (const auto& child : childrenSnapshot())
        if (child->m_parent == this)
            child->moveToPane(pane);
    if (pane != m_pane && m_pane) {
        onAttach(false);
        Pane* old = m_pane;
        m_pane = nullptr;
        old->forgetWidget(this);
    }
    m_pane = pane;
    m_flags &= ~WidgetFlags::Live;
}

// Only nulls the pane pointers of the whole subtree; there is no onAttach call and no
// forgetWidget.
void Widget::forgetPane() {
    for (const auto& child : m_children)
        child->forgetPane();
    m_pane = nullptr;
}

// AncestorsVisible is set only when the parent is visible and its own ancestors are too. The
// result reports whether that flag changed, and the root always reports false. Descendants are not
// updated here.
bool Widget::recomputeAncestorsVisible() {
    if (!m_parent)
        return false;
    const std::uint32_t before = m_flags & WidgetFlags::AncestorsVisible;
    const std::uint32_t both = WidgetFlags::Visible | WidgetFlags::AncestorsVisible;
    if ((m_parent->m_flags & both) == both)
        m_flags |= WidgetFlags::AncestorsVisible;
    else
        m_flags &= ~WidgetFlags::AncestorsVisible;
    return before != (m_flags & WidgetFlags::AncestorsVisible);
}

// A relayout that includes the parent runs once when either the widget's own flag or its ancestor
// flag changed.
void Widget::setVisible(bool visible) {
    const bool changed = visible != hasFlag(WidgetFlags::Visible);
    if (changed)
        setFlag(WidgetFlags::Visible, visible);
    if (m_parent && recomputeAncestorsVisible()) {
        invalidateLayoutWithParent();
        return;
    }
    if (changed)
        invalidateLayoutWithParent();
}

void Widget::setEnabled(bool enabled) {
    if (enabled == hasFlag(WidgetFlags::Enabled))
        return;
    setFlag(WidgetFlags::Enabled, enabled);
    invalidateLayout();
}

void Widget::setFlag(std::uint32_t flag, bool on) {
    if (on)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

void Widget::setAttribute(GP::Identifier key, const std::string& value) {
    auto found = m_attributes.find(key);
    if (found != m_attributes.end() && found->second == value)
        return;
    m_attributes.insert_or_assign(key, value);
    m_flags |= WidgetFlags::Restyle;
    invalidateLayout();
    for (const auto& child : m_children)
        child->markRestyle();
}

const std::string* Widget::attribute(GP::Identifier key) const {
    auto found = m_attributes.find(key);
    return found == m_attributes.end() ? nullptr : &found->second;
}

// A null class keeps the current class. The minimum size and then the size are set to 18 by 18 in
// every case, with setSize still clamping to any maximum.
void Widget::setStyleClass(const char* styleClass) {
    if (styleClass) {
        m_styleClass = GP::Identifier(std::string(styleClass));
        forgetCachedRules();
    }
    const GP::Size standard{18, 18};
    if (m_minimumSize != standard) {
        m_minimumSize = standard;
        setSize(m_size);
    }
    setSize(standard);
    m_flags |= WidgetFlags::Restyle;
    invalidateLayout();
    for (const auto& child : m_children)
        child->markRestyle();
    StyleSheetManager::instance().invalidateWidget(this);
}

void Widget::setMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (m_margins.left == left && m_margins.top == top && m_margins.right == right && m_margins.bottom == bottom)
        return;
    m_margins = {left, top, right, bottom};
    invalidateLayout();
}

void Widget::setFixedPosition(bool fixed) { setFlag(WidgetFlags::FixedPosition, fixed); }

// Converts this widget's absolute rectangle into parent coordinates and adds it to the parent's
// dirty region, so the pixels it used to cover get repainted. This happens only when both widgets
// are Drawable.
void Widget::addOldRectToParentDirty() {
    if (!m_parent || !hasFlag(WidgetFlags::Drawable) || !m_parent->hasFlag(WidgetFlags::Drawable))
        return;
    const GP::Point& parentAbsolute = m_parent->m_absolutePosition;
    m_parent->m_dirtyRegion.addRect(DETAIL::offset(rect(), -parentAbsolute.x, -parentAbsolute.y));
    if (m_parent->m_pane)
        m_parent->m_pane->orUpdateFlags(Pane::UpdateRepaint);
}

void Widget::setPosition(const GP::Point& position) {
    if (position == m_position)
        return;
    // The old area is recorded before the position changes.
    addOldRectToParentDirty();
    m_position = position;
    invalidateLayout();
}

// The minimum is applied before the maximum, and a maximum of 0 means no limit, so the maximum
// wins when the two conflict. For example, minimum 18, maximum 10 and a request of 5 gives 18,
// then 10. A widget in the flow relays out its parent; a fixed or overlay widget only repaints its
// old area in the parent and relays out itself.
void Widget::setSize(const GP::Size& request) {
    GP::Size size = request;
    size.width = std::max(size.width, m_minimumSize.width);
    if (m_maximumSize.width > 0 && m_maximumSize.width < size.width)
        size.width = m_maximumSize.width;
    size.height = std::max(size.height, m_minimumSize.height);
    if (m_maximumSize.height > 0 && m_maximumSize.height < size.height)
        size.height = m_maximumSize.height;
    if (size == m_size)
        return;
    if (!isOutOfFlow()) {
        m_size = size;
        invalidateLayoutWithParent();
        return;
    }
    addOldRectToParentDirty();
    m_size = size;
    invalidateLayout();
}

void Widget::setZIndex(std::int32_t z) {
    if (z == m_zIndex)
        return;
    m_zIndex = z;
    if (m_parent) {
        invalidateLayoutWithParent();
        // The parent's z-order cache is cleared so its children are sorted again.
        m_parent->m_zOrdered.clear();
    }
}

void Widget::setRepaintOnHover(bool repaint) {
    setFlag(WidgetFlags::RepaintOnHover, repaint);
    if (!repaint && m_pane && m_pane->hoverWidget() == this)
        m_pane->setHover(nullptr);
}

// With no pane, the ticks are kept in m_pendingTimer, with negative values stored as 0. With a
// pane, a positive count sets the entry, while zero or less removes an existing entry only.
void Widget::setTimer(std::int32_t ticks) {
    if (!m_pane) {
        m_pendingTimer = std::max(ticks, 0);
        return;
    }
    if (ticks > 0) {
        m_pane->setTimerEntry(this, ticks);
        return;
    }
    if (m_pane->timers().count(this))
        m_pane->setTimerEntry(this, 0);
    m_pendingTimer = 0;
}

// A mask of 0 marks every bit dirty. Returns the pane, which is null when the widget is detached.
Pane* Widget::markDirty(std::uint32_t mask) {
    if (m_pane)
        m_pane->orUpdateFlags(Pane::UpdateRepaint);
    m_dirtyMask.fetch_or(mask == 0 ? 0xFFFFFFFFu : mask);
    return m_pane;
}

// A widget without RelayoutOnInvalidate recomputes its clip and repaints itself and its parent
// right away. Otherwise the pane is asked for repaint plus relayout, and the geometry is flagged
// as changed.
void Widget::invalidateLayout() {
    if (!hasFlag(WidgetFlags::RelayoutOnInvalidate)) {
        recomputeClip();
        markDirty(0);
        if (m_parent)
            m_parent->markDirty(0);
        return;
    }
    if (m_pane)
        m_pane->replaceUpdateFlags(Pane::UpdateRepaint | Pane::UpdateRelayout);
    m_geometryChanged.exchange(1);
    m_dirtyMask.fetch_or(0xFFFFFFFFu);
}

// The parent is invalidated first only for relayout widgets; for others, invalidateLayout already
// repaints the parent.
void Widget::invalidateLayoutWithParent() {
    if (hasFlag(WidgetFlags::RelayoutOnInvalidate) && m_parent)
        m_parent->invalidateLayout();
    invalidateLayout();
}

void Widget::markRestyle() {
    m_flags |= WidgetFlags::Restyle;
    invalidateLayout();
    for (const auto& child : m_children)
        child->markRestyle();
}

bool Widget::isEffectivelyVisible() const {
    const std::uint32_t both = WidgetFlags::Visible | WidgetFlags::AncestorsVisible;
    return (m_flags & both) == both;
}

bool Widget::isEnabled() const {
    const std::uint32_t both = WidgetFlags::Enabled | WidgetFlags::ParentEnabled;
    return (m_flags & both) == both;
}

bool Widget::isHovered() const { return m_pane && m_pane->hoverWidget() == this; }
bool Widget::hasFocus() const { return m_pane && m_pane->focusWidget() == this; }
bool Widget::hasInputFocus() const { return m_pane && m_pane->inputWidget() == this; }
// True only while this widget holds the capture and button 1 is held.
bool Widget::isDown() const { return m_pane && m_pane->captureWidget() == this && m_pane->buttonHeld(1); }
bool Widget::isOutOfFlow() const { return hasFlag(WidgetFlags::FixedPosition) || m_overlay; }
float Widget::paneScale() const { return m_pane ? m_pane->scale() : 1.0f; }

GP::Rect Widget::rect() const { return DETAIL::rectAt(m_absolutePosition, m_size); }

// The inner box is the widget's rectangle minus its margins, intersected with m_clip; no overlap
// gives an empty rectangle. For example, a widget at (10, 10) sized 100 by 50 with margins of 5
// gives an inner box of (15, 15, 105, 55).
GP::Rect Widget::contentClip() const {
    const GP::Rect content{m_absolutePosition.x + m_margins.left, m_absolutePosition.y + m_margins.top,
                           m_absolutePosition.x + m_size.width - m_margins.right,
                           m_absolutePosition.y + m_size.height - m_margins.bottom};
    return DETAIL::intersect(m_clip, content);
}

}  // namespace VM::VWL
