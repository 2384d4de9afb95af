// What a restyle copies from the sheet into the widget.
#include "vm/vwl/Widget.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/Library.h"
#include "vm/vwl/ManagerContainer.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/StyleSheetManager.h"

#include <variant>

namespace VM::VWL {
namespace {

namespace Names = PropertyNames;

}  // namespace

// The box starts from the current margins, so the sheet changes only the sides it names. Margins
// are set first because the picture sizing below adds them.
void Widget::applyStyle() {
    StyleSheetManager::instance().resolvedStyle(*this).collect();

    Box margins = m_margins;
    getStyleBox(0, margins);
    setMargins(margins.left, margins.top, margins.right, margins.bottom);
    Box outer = m_outerMargins;
    getStyleBox(1, outer);
    setOuterMargins(outer);

    GP::Size minimum = m_minimumSize;
    GP::Size maximum = m_maximumSize;
    minimum.width = getStyleInt(Names::minWidth, minimum.width);
    maximum.width = getStyleInt(Names::maxWidth, maximum.width);
    minimum.height = getStyleInt(Names::minHeight, minimum.height);
    maximum.height = getStyleInt(Names::maxHeight, maximum.height);
    // A width or height from the sheet pins both the minimum and the maximum of that axis and
    // overrides the min/max values read just above. For example, width 120 gives minimum.width =
    // maximum.width = 120.
    bool found = false;
    const std::int32_t width = getStyleInt(Names::width, 0, &found);
    if (found)
        minimum.width = maximum.width = width;
    const std::int32_t height = getStyleInt(Names::height, 0, &found);
    if (found)
        minimum.height = maximum.height = height;

    // Only a boolean value counts. True paints after the children and false paints before them, so
    // once set the two flags are always opposite.
    if (const StyleParser2::tPropertyValue* value = findStyleValue(Names::drawForeground)) {
        if (const std::optional<bool> after = value->asBool()) {
            setFlag(WidgetFlags::PaintAfterChildren, *after);
            setFlag(WidgetFlags::PaintBeforeChildren, !*after);
        }
    }

    LazyPicture picture = getStylePicture(Names::picture, LazyPicture());
    // A picture fixes each axis whose margin is not fixed, and its size wins over width and height
    // above. For example, a frame 40 high with margins top 4 and bottom 6 gives height 50, or 40
    // when pictureIncludesMargin is true.
    if (const UIA::Picture* frame = picture.get(1.0f)) {
        bool includesMargin = false;
        if (const StyleParser2::tPropertyValue* value = findStyleValue(Names::pictureIncludesMargin))
            includesMargin = value->asBool().value_or(false);
        // Reads m_margins as setMargins above has just updated them.
        const Box& m = m_margins;
        if ((frame->fixedMarginFlags() & UIA::PictureProperties::kFixedTopBottom) == 0)
            minimum.height = maximum.height = frame->frameHeight() + (includesMargin ? 0 : m.top + m.bottom);
        if ((frame->fixedMarginFlags() & UIA::PictureProperties::kFixedLeftRight) == 0)
            minimum.width = maximum.width = frame->frameWidth() + (includesMargin ? 0 : m.left + m.right);
    }
    setMinimumSize(minimum);
    setMaximumSize(maximum);
    // The current size is re-applied after both new limits are in place.
    setSize(m_size);

    bool hasX = false, hasY = false;
    const std::int32_t x = getStyleInt(Names::x, 0, &hasX);
    const std::int32_t y = getStyleInt(Names::y, 0, &hasY);
    // Either coordinate alone fixes the position. The other one becomes 0, not its current value.
    if (hasX || hasY) {
        setPosition({hasX ? x : 0, hasY ? y : 0});
        setFixedPosition(true);
    }
    const std::int32_t z = getStyleInt(Names::zIndex, 0, &found);
    if (found)
        setZIndex(z);

    // Both steps make the next update pass lay the widget out again without restyling it.
    m_geometryChanged.exchange(1);
    m_flags &= ~WidgetFlags::Restyle;
}

// A "no" font value means no font at all. A null font value falls through to the default font from
// the manager container, and there is no font when there is no container.
const UIA::Font* Widget::getStyleFont() const {
    if (const StyleParser2::tPropertyValue* value = findStyleValue(Names::font)) {
        if (value->isNo())
            return nullptr;
        if (const UIA::Font* const* font = std::get_if<const UIA::Font*>(&value->value); font && *font)
            return *font;
    }
    ManagerContainer* container = managerContainer();
    return container ? container->getFont(defaultFontDescription()) : nullptr;
}

}  // namespace VM::VWL
