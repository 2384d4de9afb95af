#pragma once
// The base of every element of a widget tree: its place in the tree, its
// geometry, its style identity, its flags and its dirty state. Setters never
// paint; they mark state that the pane's next tick consumes.

#include "vm/gp/Geometry.h"
#include "vm/gp/Identifier.h"
#include "vm/gp/Region.h"
#include "vm/uia/EventData.h"
#include "vm/vwl/DragDropEventTarget.h"
#include "vm/vwl/DragDropSource.h"
#include "vm/vwl/HitResult.h"
#include "vm/vwl/IdentifierLess.h"
#include "vm/vwl/LazyPicture.h"
#include "vm/vwl/StyleParser2.h"
#include "vm/vwl/WheelData.h"
#include "vm/vwl/WidgetFlags.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VM::UIA {
class Font;
}

namespace VM::VWL {

class Canvas;
class Pane;
class PaintContext;

class Widget : public DragDropEventTarget, public DragDropSource, public std::enable_shared_from_this<Widget> {
public:
    struct Box {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    Widget();
    ~Widget() override;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual GP::Identifier typeName() const = 0;
    virtual bool isDormant() const { return false; }
    virtual void onShow(bool /*shown*/) {}
    virtual void onGeometryChanged() {}
    virtual void afterGeometryPainted() {}
    virtual void onAttach(bool /*attached*/) {}
    virtual void paint(PaintContext& /*context*/) {}
    virtual bool acceptsMouseEvent(bool /*insideClip*/, std::int32_t /*code*/, const void* /*data*/) { return false; }
    virtual bool acceptsDragEvent(bool /*insideClip*/, std::int32_t /*code*/, const void* /*data*/) { return false; }
    virtual void handleMouse(std::int32_t /*code*/, const UIA::MouseEventData& /*event*/) {}
    virtual void handleWheel(const WheelData& wheel, std::int32_t axis);
    virtual bool handleKey(std::int32_t /*code*/, const void* /*data*/) { return false; }
    virtual void onTimer() {}
    virtual void onInputFocusChanged() {}
    // Copies the geometry properties of the sheet into the widget and
    // collects its painting values again.
    virtual void applyStyle();
    virtual void afterLayout() {}
    virtual void setWidth(std::int32_t width);
    virtual void setHeight(std::int32_t height);
    virtual bool getOpaqueRegion(GP::Region& out);
    // 0: the default (whole widget for a non-zero mask, else the dirty region);
    // 1: the whole widget; 2: `out`, relative to the absolute position.
    virtual int getDirtyRegion(GP::Region& /*out*/, std::uint32_t /*dirtyMask*/) { return 0; }

    // Tree.
    void addChild(std::shared_ptr<Widget> child, const std::string& id);
    bool removeChildAt(std::size_t position);
    void moveToPane(Pane* pane);
    // Clears the pane pointers of the subtree without any callback (the pane is going).
    void forgetPane();
    Widget* parent() const { return m_parent; }
    Pane* pane() const { return m_pane; }
    const std::vector<std::shared_ptr<Widget>>& children() const { return m_children; }
    std::size_t indexOfChild(const Widget* child) const;

    // Setters.
    void setId(const std::string& id) { m_id = GP::Identifier(id); }
    void setVisible(bool visible);
    void setEnabled(bool enabled);
    void setAttribute(GP::Identifier key, const std::string& value);
    const std::string* attribute(GP::Identifier key) const;
    void setStyleClass(const char* styleClass);
    void setMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void setOuterMargins(const Box& margins) { m_outerMargins = margins; }
    void setMinimumSize(const GP::Size& size) { m_minimumSize = size; }
    void setMaximumSize(const GP::Size& size) { m_maximumSize = size; }
    void setFixedPosition(bool fixed);
    void setPosition(const GP::Point& position);
    void setSize(const GP::Size& request);
    void setZIndex(std::int32_t z);
    void setRepaintOnHover(bool repaint);
    void setTimer(std::int32_t ticks);
    Pane* markDirty(std::uint32_t mask);
    void invalidateLayout();
    void invalidateLayoutWithParent();
    void markRestyle();
    // Setters the library itself never calls: for widgets and tests that need them.
    void setFlag(std::uint32_t flag, bool on);
    void setOverlay(bool overlay) { m_overlay = overlay; }
    void setHelpId(std::int32_t id) { m_helpId = id; }
    void setHitTestMask(std::function<bool(const GP::Point&)> mask) { m_hitTestMask = std::move(mask); }
    void addToPostPaintCount(std::int32_t delta);

    // Queries.
    GP::Identifier id() const { return m_id; }
    std::int32_t helpId() const { return m_helpId; }
    std::uint32_t flags() const { return m_flags; }
    bool hasFlag(std::uint32_t flag) const { return (m_flags & flag) != 0; }
    bool isEffectivelyVisible() const;
    bool isEnabled() const;
    bool isHovered() const;
    bool hasFocus() const;
    bool hasInputFocus() const;
    bool isDown() const;
    bool isOutOfFlow() const;
    bool isOverlay() const { return m_overlay; }
    float paneScale() const;
    const GP::Point& position() const { return m_position; }
    const GP::Point& absolutePosition() const { return m_absolutePosition; }
    const GP::Size& size() const { return m_size; }
    const GP::Size& minimumSize() const { return m_minimumSize; }
    const GP::Size& maximumSize() const { return m_maximumSize; }
    const Box& margins() const { return m_margins; }
    const Box& outerMargins() const { return m_outerMargins; }
    std::int32_t zIndex() const { return m_zIndex; }
    const GP::Rect& clip() const { return m_clip; }
    GP::Rect rect() const;
    GP::Rect contentClip() const;
    GP::Identifier styleClass() const { return m_styleClass; }
    const std::map<GP::Identifier, std::string, IdentifierLess>& attributes() const { return m_attributes; }
    std::int32_t pendingTimer() const { return m_pendingTimer; }
    std::uint32_t dirtyMask() const { return m_dirtyMask.load(); }
    const GP::Region& dirtyRegion() const { return m_dirtyRegion; }
    const GP::Region& opaqueRegion() const { return m_opaqueRegion; }
    std::int32_t postPaintDescendants() const { return m_postPaintDescendants; }

    // Style values (the pane's sheet, or the global one).
    const StyleParser2::tPropertyValue* findStyleValue(GP::Identifier name) const;
    std::int32_t getStyleInt(GP::Identifier name, std::int32_t fallback, bool* found = nullptr) const;
    std::uint32_t getStyleColour(GP::Identifier name, std::uint32_t fallback, bool* found = nullptr) const;
    std::string getStyleString(GP::Identifier name, const std::string& fallback, bool* found = nullptr) const;
    LazyPicture getStylePicture(GP::Identifier name, const LazyPicture& fallback, bool* found = nullptr) const;
    void getStyleBox(int group, Box& box) const;
    // The "font" of the sheet, null for "no", else the default font.
    const UIA::Font* getStyleFont() const;
    // Drops the cached candidate rules of the widget and its subtree.
    void forgetCachedRules();

    // Hit testing; the pointer is in pane coordinates.
    HitResult hitTestMouse(std::int32_t code, const void* data, const GP::Point& pointer);
    HitResult hitTestDrag(std::int32_t code, const void* data, const GP::Point& pointer);

    // The pane's cycle.
    void update(Pane* pane, const GP::Rect& parentClip, GP::Region& dirty);
    void setLive(Pane* pane, bool live, bool fromParent);
    bool updateGeometry(const GP::Rect& parentClip, GP::Region& dirty, bool markOld);
    void recomputeClip();
    void collectDirtyRegion(GP::Region& dirty);
    void clearDirty();
    void paintTree(Canvas& canvas, const GP::Region& region);
    void notifyGeometryPainted();
    void sortZOrder();
    const std::vector<std::shared_ptr<Widget>>& zOrderedChildren();
    // The widget's DragDropSource first, handleMouse when that answers 0.
    void dispatchPaneMouse(std::int32_t code, const UIA::MouseEventData& event);

private:
    using tAccept = bool (Widget::*)(bool, std::int32_t, const void*);
    HitResult hitTest(tAccept accept, std::int32_t code, const void* data, const GP::Point& pointer);
    void changePane(Pane* pane);
    bool recomputeAncestorsVisible();
    void addOldRectToParentDirty();
    void releaseFocusIfHeld();
    bool isOrHolds(const Widget* widget) const;
    // The children as they stand, for walks that run hooks which may change them.
    std::vector<std::shared_ptr<Widget>> childrenSnapshot() const;
    std::int32_t postPaintContribution() const;

    GP::Identifier m_id;
    std::int32_t m_helpId = -1;
    Widget* m_parent = nullptr;
    std::vector<std::shared_ptr<Widget>> m_children;
    Pane* m_pane = nullptr;
    GP::Point m_position;
    GP::Point m_contentOffset;
    GP::Point m_absolutePosition;
    std::int32_t m_zIndex = 0;
    std::vector<std::shared_ptr<Widget>> m_zOrdered;
    GP::Size m_size;
    GP::Size m_minimumSize;
    GP::Size m_maximumSize;
    Box m_margins;
    Box m_outerMargins;
    GP::Rect m_clip;
    GP::Identifier m_styleClass;
    std::map<GP::Identifier, std::string, IdentifierLess> m_attributes;
    std::int32_t m_pendingTimer = 0;
    std::uint32_t m_flags = WidgetFlags::Initial;
    bool m_overlay = false;
    std::atomic<std::uint32_t> m_dirtyMask{0};
    std::atomic<std::uint8_t> m_geometryChanged{0};
    GP::Region m_dirtyRegion;
    GP::Region m_opaqueRegion;
    std::function<bool(const GP::Point&)> m_hitTestMask;
    std::int32_t m_postPaintDescendants = 0;
};

}  // namespace VM::VWL
