// The widget's part of the pane's cycle: the update pass, geometry, dirty
// collection, painting and hit testing.
#include "vm/vwl/Widget.h"

#include "vm/vwl/Canvas.h"
#include "vm/vwl/PaintContext.h"
#include "vm/vwl/Pane.h"
#include "vm/vwl/StyleSheetManager.h"

#include "widget/RectMath.h"

#include <algorithm>

namespace VM::VWL {

// Moving to another pane flags the widget for restyle and tells the sheet manager, so the next
// update pass applies the new pane's sheet. Passing the same pane does nothing.
void Widget::changePane(Pane* pane) {
    if (pane == m_pane)
        return;
    m_pane = pane;
    m_flags |= WidgetFlags::Restyle;
    StyleSheetManager::instance().invalidateWidget(this);
}

// Walks up from widget through its parents. The result is true when this is the widget itself or
// one of its ancestors, and false for null.
bool Widget::isOrHolds(const Widget* widget) const {
    for (const Widget* w = widget; w; w = w->m_parent)
        if (w == this)
            return true;
    return false;
}

// Focus held by this widget or any of its descendants is given up: the pane gets no input widget
// and releases input focus.
void Widget::releaseFocusIfHeld() {
    if (m_pane && isOrHolds(m_pane->focusWidget())) {
        m_pane->setInputWidget(nullptr);
        m_pane->releaseInputFocus();
    }
}

// One pass over the subtree per pane cycle. A visible widget is attached if it was not live,
// restyled when flagged, given new geometry when its own or its parent's geometry changed, and
// then updates its children against its content clip. A hidden widget that is still live, or one
// whose pane differs, hands subtree focus to its parent and is detached with its subtree. In both
// cases the opaque region is rebuilt from the children at the end.
void Widget::update(Pane* pane, const GP::Rect& parentClip, GP::Region& dirty) {
    if (hasFlag(WidgetFlags::Visible)) {
        // On the first visible pass this widget is attached and shown, then each visible direct
        // child goes live. Children that have meanwhile moved to another parent are skipped.
        if (!hasFlag(WidgetFlags::Live)) {
            changePane(pane);
            recomputeAncestorsVisible();
            m_flags |= WidgetFlags::Live;
            onAttach(true);
            onShow(true);
            for (const auto& child : childrenSnapshot())
                if (child->m_parent == this && child->hasFlag(WidgetFlags::Visible))
                    child->setLive(pane, true, true);
        }
        // ParentEnabled holds only when the parent is enabled and its own ParentEnabled is set, so
        // a disabled ancestor reaches further down one level per pass.
        if (m_parent) {
            const std::uint32_t both = WidgetFlags::Enabled | WidgetFlags::ParentEnabled;
            setFlag(WidgetFlags::ParentEnabled, (m_parent->m_flags & both) == both);
        }
        if (hasFlag(WidgetFlags::Restyle))
            applyStyle();
        sortZOrder();
        // exchange reads and clears the change mark in one step.
        const bool changed = m_geometryChanged.exchange(0) != 0;
        // A parent whose geometry changed moves its children, so each child recomputes its clip.
        // Dirty is marked only on the widget's own change or for an overlay.
        if (changed || (m_parent && m_parent->hasFlag(WidgetFlags::GeometryChanged))) {
            // An overlay may lie outside its parent, whose own dirty area then
            // does not cover it: its old and new places are marked themselves.
            updateGeometry(parentClip, dirty, changed || m_overlay);
            m_flags |= WidgetFlags::GeometryChanged | WidgetFlags::ClipChanged;
        }
        // A timer requested before the widget had a pane is registered now, and the request is
        // cleared.
        if (m_pendingTimer > 0 && m_pane) {
            m_pane->setTimerEntry(this, m_pendingTimer);
            m_pendingTimer = 0;
        }
        if (changed)
            onGeometryChanged();
        const GP::Rect childClip = contentClip();
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            // A child's hooks may change the children; hold the one being updated.
            std::shared_ptr<Widget> child = m_children[i];
            child->update(pane, childClip, dirty);
        }
        // GeometryChanged is cleared only after the children's pass, so each child can see it
        // during its own update.
        afterLayout();
        m_flags &= ~WidgetFlags::GeometryChanged;
    } else if (hasFlag(WidgetFlags::Live) || pane != m_pane) {
        // Before the widget leaves, focus inside this subtree moves to the parent, in the parent's
        // pane if it has one.
        Pane* old = m_pane;
        if (m_parent && old && isOrHolds(old->focusWidget())) {
            if (Pane* parentPane = m_parent->m_pane) {
                parentPane->setInputWidget(nullptr);
                parentPane->setFocusWidget(m_parent->weak_from_this().lock());
            }
        }
        changePane(pane);
        if (hasFlag(WidgetFlags::Live)) {
            releaseFocusIfHeld();
            m_flags &= ~WidgetFlags::Live;
            onAttach(false);
            onShow(false);
        }
        for (const auto& child : childrenSnapshot())
            if (child->m_parent == this)
                child->setLive(pane, false, true);
    }
    // The opaque region is the union of the children's opaque regions. It is rebuilt on every
    // pass, whether the widget is visible or not.
    m_opaqueRegion.setRect({});
    for (const auto& child : m_children) {
        GP::Region region;
        if (child->getOpaqueRegion(region))
            GP::Region::unite(m_opaqueRegion, m_opaqueRegion, region);
    }
}

// Pushes the live state down the subtree. When called from a parent, AncestorsVisible follows live
// directly; otherwise going live recomputes it. The hooks run only on a real change, and going
// dead first releases any focus in the subtree. Going live reaches only visible children, while
// going dead reaches every child.
void Widget::setLive(Pane* pane, bool live, bool fromParent) {
    changePane(pane);
    if (fromParent) {
        setFlag(WidgetFlags::AncestorsVisible, live);
        if (m_overlay)
            markDirty(0);
    } else if (live) {
        recomputeAncestorsVisible();
    }
    if (hasFlag(WidgetFlags::Live) != live) {
        if (!live)
            releaseFocusIfHeld();
        setFlag(WidgetFlags::Live, live);
        onAttach(live);
        onShow(live);
    }
    for (const auto& child : childrenSnapshot())
        if (child->m_parent == this && (!live || child->hasFlag(WidgetFlags::Visible)))
            child->setLive(pane, live, true);
}

// The absolute position is the parent's absolute position plus its left/top margins, its content
// offset and this widget's position. For example, parent at (100,50), margins 4/2, offset (0,-10)
// and position (5,5) give (109,47). An overlay keeps its own rect as its clip; other widgets cut
// it by the parent clip. The return value tells whether the clip changed.
bool Widget::updateGeometry(const GP::Rect& parentClip, GP::Region& dirty, bool markOld) {
    if (m_parent) {
        m_absolutePosition = {
            m_parent->m_absolutePosition.x + m_parent->m_margins.left + m_parent->m_contentOffset.x + m_position.x,
            m_parent->m_absolutePosition.y + m_parent->m_margins.top + m_parent->m_contentOffset.y + m_position.y};
    } else {
        m_absolutePosition = {};
    }
    const GP::Rect own = rect();
    const GP::Rect clip = m_overlay ? (own.isEmpty() ? GP::Rect{} : own) : DETAIL::intersect(own, parentClip);
    if (clip == m_clip)
        return false;
    if (markOld) {
        dirty.addRect(clip);
        dirty.addRect(m_clip);
    }
    m_clip = clip;
    return true;
}

// The clip is recomputed against the parent's content clip without marking anything dirty. A
// widget without a parent is left as it is.
void Widget::recomputeClip() {
    if (!m_parent)
        return;
    GP::Region scratch;
    updateGeometry(m_parent->contentClip(), scratch, false);
}

// Takes and clears the dirty mask, then lets getDirtyRegion choose. An answer of 1, or 0 with a
// nonzero mask, marks the whole rect plus the stored region. An answer of 2 marks only the
// returned region; any other answer marks only the stored region. Regions are moved by the
// absolute position before they are joined. A whole-widget mark already covers the children, so
// they are cleared instead of collected, and children that are neither visible nor live are
// skipped.
void Widget::collectDirtyRegion(GP::Region& dirty) {
    const std::uint32_t mask = m_dirtyMask.exchange(0);
    GP::Region scratch;
    const int answer = getDirtyRegion(scratch, mask);
    const bool whole = answer == 1 || (answer == 0 && mask != 0);
    if (whole) {
        dirty.addRect(rect());
        // Places left by out-of-flow children may lie outside the widget.
        if (!m_dirtyRegion.isEmpty()) {
            m_dirtyRegion.translate(m_absolutePosition.x, m_absolutePosition.y);
            GP::Region::unite(dirty, dirty, m_dirtyRegion);
        }
    } else if (answer == 2) {
        if (!scratch.isEmpty()) {
            scratch.translate(m_absolutePosition.x, m_absolutePosition.y);
            GP::Region::unite(dirty, dirty, scratch);
        }
    } else if (!m_dirtyRegion.isEmpty()) {
        m_dirtyRegion.translate(m_absolutePosition.x, m_absolutePosition.y);
        GP::Region::unite(dirty, dirty, m_dirtyRegion);
    }
    // The stored region is emptied in every case, including after it was translated above.
    m_dirtyRegion.setRect({});
    const std::uint32_t shownOrLive = WidgetFlags::Visible | WidgetFlags::Live;
    for (const auto& child : m_children) {
        if (!(child->m_flags & shownOrLive))
            continue;
        if (whole)
            child->clearDirty();
        else
            child->collectDirtyRegion(dirty);
    }
}

// Drops the pending dirt of the subtree without marking anything, for a widget whose whole area is
// already marked.
void Widget::clearDirty() {
    m_dirtyMask.exchange(0);
    m_dirtyRegion.setRect({});
    const std::uint32_t shownOrLive = WidgetFlags::Visible | WidgetFlags::Live;
    for (const auto& child : m_children)
        if (child->m_flags & shownOrLive)
            child->clearDirty();
}

// OpaqueClip reports the whole clip. OpaqueContent reports the clip inset by the margins, which is
// empty when the margins are larger than the clip. Otherwise the children's union from update is
// used. An empty clip is never opaque.
bool Widget::getOpaqueRegion(GP::Region& out) {
    if (m_clip.isEmpty())
        return false;
    if (hasFlag(WidgetFlags::OpaqueClip)) {
        out.setRect(m_clip);
        return true;
    }
    if (hasFlag(WidgetFlags::OpaqueContent)) {
        const GP::Rect shrunk{m_clip.left + m_margins.left, m_clip.top + m_margins.top, m_clip.right - m_margins.right,
                              m_clip.bottom - m_margins.bottom};
        out.setRect(shrunk.isEmpty() ? GP::Rect{} : shrunk);
        return true;
    }
    if (!m_opaqueRegion.isEmpty()) {
        out = m_opaqueRegion;
        return true;
    }
    return false;
}

// The sorted copy is rebuilt only when its size differs from the child count. stable_sort keeps
// the child order among equal z-indices.
void Widget::sortZOrder() {
    if (m_zOrdered.size() == m_children.size())
        return;
    m_zOrdered = m_children;
    std::stable_sort(m_zOrdered.begin(), m_zOrdered.end(),
                     [](const auto& a, const auto& b) { return a->m_zIndex < b->m_zIndex; });
}

const std::vector<std::shared_ptr<Widget>>& Widget::zOrderedChildren() {
    sortZOrder();
    return m_zOrdered;
}

// Paints the widget before its children, after them as the foreground pass, or both, as its flags
// say. Children are painted lowest z first, skipping overlays and children whose clip lies wholly
// outside the region. An early return skips the whole subtree.
void Widget::paintTree(Canvas& canvas, const GP::Region& region) {
    if (m_clip.isEmpty() || !isEffectivelyVisible() || !hasFlag(WidgetFlags::Drawable))
        return;
    PaintContext context(canvas, region, m_clip);
    auto paintSelf = [&] {
        canvas.setOrigin(m_absolutePosition);
        paint(context);
        canvas.resetClip();
        canvas.resetOrigin();
    };
    if (hasFlag(WidgetFlags::PaintBeforeChildren))
        paintSelf();
    sortZOrder();
    // Copied: a paint must not see the list change under it.
    const std::vector<std::shared_ptr<Widget>> ordered = m_zOrdered;
    for (const auto& child : ordered)
        if (!child->m_overlay && region.classifyRect(child->m_clip) != GP::Region::RectOutside)
            child->paintTree(canvas, region);
    if (hasFlag(WidgetFlags::PaintAfterChildren)) {
        context.setPass(PaintContext::PassForeground);
        paintSelf();
    }
}

// afterGeometryPainted runs once per clip change. The descent continues only while
// m_postPaintDescendants is nonzero.
void Widget::notifyGeometryPainted() {
    if (!hasFlag(WidgetFlags::Drawable) || !isEffectivelyVisible())
        return;
    if (hasFlag(WidgetFlags::ClipChanged)) {
        afterGeometryPainted();
        m_flags &= ~WidgetFlags::ClipChanged;
    }
    if (m_postPaintDescendants == 0)
        return;
    sortZOrder();
    const std::vector<std::shared_ptr<Widget>> ordered = m_zOrdered;
    for (const auto& child : ordered)
        child->notifyGeometryPainted();
}

// accept is asked first, so a widget can claim the event, marked claimed true, even outside its
// clip. Inside the clip, children are tried from the highest z down and the first hit wins. The
// mask then sees the pointer relative to the widget and may reject it; what remains is an
// unclaimed hit on this widget. Invisible, undrawable or disabled widgets return no widget.
HitResult Widget::hitTest(tAccept accept, std::int32_t code, const void* data, const GP::Point& pointer) {
    if (!isEffectivelyVisible() || !hasFlag(WidgetFlags::Drawable) || !isEnabled())
        return {};
    const bool insideClip = DETAIL::holds(m_clip, pointer);
    if ((this->*accept)(insideClip, code, data))
        return {true, shared_from_this()};
    if (!insideClip)
        return {};
    sortZOrder();
    for (auto it = m_zOrdered.rbegin(); it != m_zOrdered.rend(); ++it) {
        HitResult result = (*it)->hitTest(accept, code, data, pointer);
        if (result.widget)
            return result;
    }
    if (m_hitTestMask && !m_hitTestMask({pointer.x - m_absolutePosition.x, pointer.y - m_absolutePosition.y}))
        return {};
    return {false, shared_from_this()};
}

HitResult Widget::hitTestMouse(std::int32_t code, const void* data, const GP::Point& pointer) {
    return hitTest(&Widget::acceptsMouseEvent, code, data, pointer);
}

HitResult Widget::hitTestDrag(std::int32_t code, const void* data, const GP::Point& pointer) {
    return hitTest(&Widget::acceptsDragEvent, code, data, pointer);
}

// The pane-level handler runs first, and only a zero answer passes the event on to handleMouse.
void Widget::dispatchPaneMouse(std::int32_t code, const UIA::MouseEventData& event) {
    if (handlePaneMouse(code, &event, m_pane) == 0)
        handleMouse(code, event);
}

}  // namespace VM::VWL
