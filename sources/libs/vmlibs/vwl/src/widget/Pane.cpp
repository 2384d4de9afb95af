/*
 * Owns a root widget, overlay widgets and per-widget timers, and drives layout and painting.
 * Update requests build up in atomic flags, and relayout re-runs the root's update until no
 * relayout is pending or MaxRelayoutPasses is reached. paint first clears the region inside the
 * root's clip, then paints the root tree and the overlays. forgetWidget drops every pointer the
 * pane holds to a widget that is leaving.
 */
#include "vm/vwl/Pane.h"

#include "vm/vwl/Canvas.h"
#include "vm/vwl/StyleSheetManager.h"
#include "vm/vwl/Widget.h"

#include "widget/RectMath.h"
#include "widget/RegionRects.h"

namespace VM::VWL {

Pane::Pane() = default;

Pane::~Pane() {
    // The root is told to forget this pane before the pane's own members are released.
    if (m_root)
        m_root->forgetPane();
    overlaysChanged.disconnect_all_slots();
    m_hoverObserver = nullptr;
    m_mouseFilter = nullptr;
    m_timers.clear();
    m_overlays.clear();
    m_root.reset();
}

std::shared_ptr<Widget> Pane::shared(Widget* widget) const {
    // A widget that is being destroyed has no owner left: treat it as gone.
    return widget ? widget->weak_from_this().lock() : nullptr;
}

GP::Rect Pane::getRect() const { return {0, 0, m_size.width, m_size.height}; }

void Pane::invalidateAll() {
    if (m_root)
        m_root->markDirty(0);
}

StyleSheet* Pane::styleSheet() const {
    // Without its own sheet, the pane uses the global sheet of the style-sheet manager.
    return m_styleSheet ? m_styleSheet : &StyleSheetManager::instance().globalSheet();
}

// This implementation ignores the request and never calls the callback.
void Pane::runFileDialog(bool, const std::string&, const std::wstring&, std::function<void(const std::wstring&)>) {}

void Pane::setRootWidget(std::shared_ptr<Widget> root, const std::string& id) {
    clearOverlays();
    if (m_root) {
        // The local copy keeps the old root alive through moveToPane, even if the pane drops
        // m_root during that call.
        const std::shared_ptr<Widget> old = m_root;
        old->moveToPane(nullptr);
        m_root.reset();
    }
    m_root = std::move(root);
    if (!m_root)
        return;
    m_root->moveToPane(this);
    m_root->setId(id);
    m_root->setFlag(WidgetFlags::Restyle, true);
    m_root->setSize(m_size);
    m_root->invalidateLayout();
    for (const auto& child : m_root->children())
        child->markRestyle();
    m_root->invalidateLayout();
    // Runs the layout at once, so the new root is sized before it is painted.
    update();
}

void Pane::setSize(const GP::Size& size) {
    if (size == m_size)
        return;
    m_size = size;
    if (m_root) {
        m_root->setSize(size);
        m_root->invalidateLayout();
    }
    // A resize always drops the overlays.
    clearOverlays();
}

void Pane::relayout(const GP::Rect& rect, GP::Region& dirty) {
    std::int32_t flags = 0;
    int passes = 0;
    for (;;) {
        // exchange takes and clears the pending flags in one step; flags other than relayout build
        // up across passes for m_lastFlags.
        flags |= m_updateFlags.exchange(0);
        if (!(flags & UpdateRelayout))
            break;
        // The copy keeps the root alive through its update; callers have already checked that
        // m_root is not null.
        const std::shared_ptr<Widget> root = m_root;
        root->update(this, rect, dirty);
        ++passes;
        flags &= ~UpdateRelayout;
        if (passes == MaxRelayoutPasses) {
            // Requests still pending now would only repeat themselves.
            m_updateFlags.exchange(0);
            break;
        }
    }
    // updateAndCollect reads the gathered flags, such as UpdateRepaint, from here.
    m_lastFlags = flags;
}

void Pane::update() {
    if (!m_root)
        return;
    GP::Region scratch;
    // The dirty region is collected and then discarded.
    relayout(getRect(), scratch);
    m_root->invalidateLayout();
}

void Pane::updateAndCollect(GP::Region& dirty) {
    if (!m_root)
        return;
    const GP::Rect rect = getRect();
    relayout(rect, dirty);
    if (m_lastFlags & UpdateRepaint) {
        // Overlays are collected in reverse order, before the root.
        for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
            (*it)->collectDirtyRegion(dirty);
        m_root->collectDirtyRegion(dirty);
    }
    GP::Region bound;
    // An empty pane rectangle leaves bound empty, so the intersection empties dirty.
    if (!rect.isEmpty())
        bound.setRect(rect);
    GP::Region::intersect(dirty, dirty, bound);
}

void Pane::paint(Canvas& canvas, const GP::Region& given, int mode) {
    if (!m_root)
        return;
    m_scale = canvas.scale();
    GP::Region wholeRoot;
    const GP::Region* region = &given;
    // An empty region means the whole root; a root smaller than 1x1 leaves even that empty.
    if (given.isEmpty()) {
        const GP::Size& size = m_root->size();
        if (size.width >= 1 && size.height >= 1)
            wholeRoot.setRect({0, 0, size.width, size.height});
        region = &wholeRoot;
    }
    const GP::Rect& rootClip = m_root->clip();
    // Unless painting overlays only, the region inside the root's clip is cleared to 0 first.
    if (mode != PaintOverlays)
        DETAIL::forEachRectNear(*region, rootClip, [&](const GP::Rect& r) {
            const GP::Rect cut = DETAIL::intersect(r, rootClip);
            if (!cut.isEmpty())
                canvas.setRectPixels(cut, 0);
        });
    m_scale = canvas.scale();
    // The copy keeps the root alive while its tree is painted.
    const std::shared_ptr<Widget> root = m_root;
    if ((mode & PaintRoot) && region->classifyRect(rootClip) != GP::Region::RectOutside)
        root->paintTree(canvas, *region);
    if (mode & PaintOverlays) {
        // Overlays are painted from a copy, so painting can add or remove overlays without
        // breaking the loop.
        const std::vector<std::shared_ptr<Widget>> overlays = m_overlays;
        for (const auto& overlay : overlays)
            if (region->classifyRect(overlay->clip()) != GP::Region::RectOutside)
                overlay->paintTree(canvas, *region);
    }
    root->notifyGeometryPainted();
}

void Pane::tickTimers() {
    // An entry with a positive count counts down only while its widget is visible and fires
    // onTimer when it reaches 0; ticks = 3 fires on the third visible tick. Entries at 0 are
    // erased, but never during a nested onTimer call, so the outer loop's iterator stays valid.
    auto it = m_timers.begin();
    while (it != m_timers.end()) {
        Widget* widget = it->first;
        if (it->second > 0) {
            if (widget->isEffectivelyVisible() && --it->second == 0) {
                // The widget may leave the tree from its own timer: it must outlive the call.
                if (const std::shared_ptr<Widget> held = shared(widget)) {
                    ++m_timerNesting;
                    held->onTimer();
                    --m_timerNesting;
                }
            }
            // onTimer may have removed entries, this one included: find the next afresh.
            it = m_timers.upper_bound(widget);
        } else if (m_timerNesting == 0) {
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void Pane::setTimerEntry(Widget* widget, std::int32_t ticks) {
    // Zero marks an existing entry as finished, leaving tickTimers to erase it; a null widget or a
    // negative count is ignored, and a positive count sets or re-arms the entry.
    if (!widget || ticks < 1) {
        if (widget && ticks == 0) {
            auto found = m_timers.find(widget);
            if (found != m_timers.end())
                found->second = 0;
        }
        return;
    }
    m_timers[widget] = ticks;
}

std::int32_t Pane::timing(int index) const {
    // An index out of range reads as 0.
    return index >= 0 && index < static_cast<int>(m_timing.size()) ? m_timing[static_cast<std::size_t>(index)] : 0;
}

void Pane::addOverlayWidget(std::shared_ptr<Widget> widget) {
    if (!widget)
        return;
    // Removing the widget first keeps each overlay listed once and moves a re-added one to the
    // end, where it is painted last.
    removeOverlayWidget(widget.get());
    const bool wasEmpty = m_overlays.empty();
    m_overlays.push_back(std::move(widget));
    // The signal fires only when the list goes from empty to non-empty, and with false only on the
    // reverse change.
    if (wasEmpty)
        overlaysChanged(true);
}

void Pane::removeOverlayWidget(Widget* widget) {
    for (auto it = m_overlays.begin(); it != m_overlays.end(); ++it)
        if (it->get() == widget) {
            // Holding the widget keeps it alive through the erase and the signal.
            const std::shared_ptr<Widget> held = std::move(*it);
            m_overlays.erase(it);
            if (m_overlays.empty())
                overlaysChanged(false);
            return;
        }
}

void Pane::clearOverlays() {
    while (!m_overlays.empty()) {
        const std::shared_ptr<Widget> first = m_overlays.front();
        Widget* parent = first->parent();
        // Only an overlay in this pane is removed from its parent; that removal may already take
        // it out of the list.
        if (parent && first->pane() == this)
            parent->removeChildAt(parent->indexOfChild(first.get()));
        // An overlay outside this pane's tree never leaves the list by itself.
        if (!m_overlays.empty() && m_overlays.front() == first)
            removeOverlayWidget(first.get());
    }
}

void Pane::forgetWidget(Widget* widget) {
    if (!widget)
        return;
    if (m_entered == widget)
        m_entered = nullptr;
    if (m_hover == widget)
        m_hover = nullptr;
    if (m_root.get() == widget)
        m_root.reset();
    if (m_capture == widget)
        setCapture(nullptr);
    if (m_focus == widget) {
        m_focus = nullptr;
        // Focus passes to the parent through shared, which gives null when the parent is being
        // destroyed.
        if (widget->parent())
            setFocusWidget(shared(widget->parent()));
    }
    if (m_previousFocus == widget)
        m_previousFocus = nullptr;
    if (m_input == widget)
        m_input = nullptr;
    removeOverlayWidget(widget);
    // A widget that left the pane takes its timer with it.
    m_timers.erase(widget);
    if (m_mouseFilterOwner == widget) {
        m_mouseFilter = nullptr;
        m_mouseFilterOwner = nullptr;
    }
}

void Pane::setMouseFilter(std::function<bool(Widget*, std::int32_t, const UIA::MouseEventData*)> filter,
                          Widget* owner) {
    // The owner lets forgetWidget drop the filter when that widget leaves.
    m_mouseFilter = std::move(filter);
    m_mouseFilterOwner = owner;
}

}  // namespace VM::VWL
