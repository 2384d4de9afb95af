/*
 * Paints a widget from its resolved style. The fill and frame colours come first, then the current
 * picture frame and finally the dye mask, with text drawn on request. lookUp asks the
 * StyleSheetManager singleton for the widget's ResolvedStyle and caches a pointer to it in
 * m_resolved. pictureTarget and drawText read that pointer without looking it up, so every public
 * method calls lookUp before reaching them. An optional frame hook may change the chosen frame,
 * and an optional elide hook replaces the built-in text shortener.
 */
#include "vm/vwl/StylePainter.h"

#include "vm/uia/Picture.h"
#include "vm/vwl/PaintContext.h"
#include "vm/vwl/ResolvedStyle.h"
#include "vm/vwl/StyleSheetManager.h"
#include "vm/vwl/Widget.h"

#include <algorithm>
#include <cmath>

namespace VM::VWL {
namespace {

GP::Rect moved(const GP::Rect& rect, const GP::Point& by) {
    return {rect.left + by.x, rect.top + by.y, rect.right + by.x, rect.bottom + by.y};
}

// The sheet's frame index, within the frames the picture has.
std::int32_t frameWithin(const UIA::Picture& picture, std::int32_t index) {
    // The index is clamped into the picture's frames. With 3 frames, 7 becomes 2 and -1 becomes 0.
    // With 0 frames, max(0, 1) - 1 = 0, so the result is 0.
    return std::clamp(index, 0, std::max(picture.frameCount(), 1) - 1);
}

}  // namespace

ResolvedStyle& StylePainter::lookUp(const Widget& widget) {
    // The pointer is kept so that pictureTarget and drawText can reach the same style without
    // asking the manager again.
    m_resolved = &StyleSheetManager::instance().resolvedStyle(widget);
    return *m_resolved;
}

GP::Rect StylePainter::pictureTarget(const Widget& widget, const GP::Rect& rect) const {
    // Otherwise the rect is inset by the margins. For example, 0,0,100,50 with margins of 4
    // becomes 4,4,96,46.
    if (m_resolved->pictureIncludesMargin())
        return rect;
    const Widget::Box& m = widget.margins();
    return {rect.left + m.left, rect.top + m.top, rect.right - m.right, rect.bottom - m.bottom};
}

void StylePainter::paint(const Widget& widget, PaintContext& context) {
    // The whole widget in its own coordinates, with the origin at its top-left corner.
    const GP::Rect whole{0, 0, widget.size().width, widget.size().height};
    paintLayer(widget, whole, 0, context);
    // The dye mask is painted after layer 0, so it lies over the picture.
    paintDyeMask(widget, whole, context);
}

void StylePainter::paintLayer(const Widget& widget, const GP::Rect& rect, int layer, PaintContext& context) {
    ResolvedStyle& style = lookUp(widget);
    const std::uint32_t fill = style.colour(layer, false, m_paletteIndex);
    const std::uint32_t frame = style.colour(layer, true, m_paletteIndex);
    // When both colours are zero, no fill or frame is drawn.
    if (fill != 0 || frame != 0)
        context.fillAndFrame(rect, fill, frame);
    // Only layer 0 carries the style's picture; other layers stop after their colours.
    if (layer != 0)
        return;

    LazyPicture* picture = style.currentPicture();
    // Both a missing LazyPicture and one that yields nothing at this scale end the painting here.
    const UIA::Picture* made = picture ? picture->get(context.scale()) : nullptr;
    if (!made)
        return;
    std::int32_t index = frameWithin(*made, style.currentFrame());
    if (m_frameHook) {
        m_frameHook(index);
        // The hook's choice is clamped again, so it cannot point past the picture's frames.
        index = frameWithin(*made, index);
    }
    // The target is shifted by the style's picture offset after the margins are applied.
    context.drawPicture(moved(pictureTarget(widget, rect), style.pictureOffset()), made, index, false);
}

void StylePainter::paintDyeMask(const Widget& widget, const GP::Rect& rect, PaintContext& context) {
    ResolvedStyle& style = lookUp(widget);
    LazyPicture* mask = style.currentDyeMask();
    const UIA::Picture* made = mask ? mask->get(context.scale()) : nullptr;
    if (!made)
        return;
    std::int32_t index = frameWithin(*made, style.currentDyeMaskFrame());
    if (m_frameHook) {
        m_frameHook(index);
        index = frameWithin(*made, index);
    }
    // The dye colour is read from index 4 of the style's colours.
    const std::uint32_t colour = style.colour(4, false, m_paletteIndex);
    // The LazyPicture itself is passed here, not the picture made at this scale.
    context.dyePicture(moved(pictureTarget(widget, rect), style.pictureOffset()), colour, *mask, index);
}

void StylePainter::paintText(const Widget& widget, const std::string& text, PaintContext& context, int orientation) {
    ResolvedStyle& style = lookUp(widget);
    const Widget::Box& m = widget.margins();
    // The content box is the widget less its margins. A 100x40 widget with margins of 5 gives
    // 5,5,95,35.
    const GP::Rect content{m.left, m.top, widget.size().width - m.right, widget.size().height - m.bottom};
    drawText(widget, text, content, context, style.alignment(), orientation);
}

void StylePainter::paintTextLine(const Widget& widget, const std::string& line, const GP::Rect& rect,
                                 PaintContext& context, int alignment, int orientation) {
    // Called only so that drawText finds this widget's style in m_resolved.
    lookUp(widget);
    drawText(widget, line, rect, context, alignment, orientation);
}

void StylePainter::drawText(const Widget& widget, const std::string& text, GP::Rect box, PaintContext& context,
                            int alignment, int orientation) {
    const std::uint32_t colour = m_resolved->colour(2, false, m_paletteIndex);
    // A zero text colour draws nothing.
    if (colour == 0)
        return;
    // "font: no" (or no font at all) draws no text.
    UIA::Font* font = m_resolved->currentFont();
    if (!font)
        return;
    const GP::Point offset = m_resolved->textOffset();
    // The width is used for orientation 0 and the height for orientation 1, each less the text
    // offset; any other orientation gives 0. For example, a box 120 wide with offset.x 8 leaves
    // 112.
    const int available = orientation == 0 ? box.width() - offset.x : orientation == 1 ? box.height() - offset.y : 0;
    // The box is moved only after the available space has been measured from its unmoved size.
    box = moved(box, offset);
    context.drawText(shorten(widget, text, available), box, *font, colour, alignment, orientation == 1);
}

std::string StylePainter::shorten(const Widget& widget, const std::string& text, int width) {
    ResolvedStyle& style = lookUp(widget);
    // The space is scaled to pane pixels and rounded. For example, 112 at a scale of 1.5 gives
    // 168.
    const int pixels = static_cast<int>(std::lroundf(static_cast<float>(width) * widget.paneScale()));
    const UIA::Font* font = style.currentFont();
    // The hook takes precedence even when there is no font.
    if (m_elideHook)
        return m_elideHook(text, font, pixels);
    if (!font)
        return text;
    std::string out;
    // The shortener writes into out and returns the text to draw.
    return m_shortener.shorten(out, text.data(), text.size(), font, pixels);
}

}  // namespace VM::VWL
