/*
 * Wraps a canvas with the region being repainted and the widget's clip, so that each draw is
 * repeated once for each piece of the region it overlaps. Rectangles come in drawing coordinates
 * and are shifted by the canvas origin to meet the clip and the region. Each piece is shifted back
 * before drawing, and the canvas clip is set and reset around each piece.
 */
#include "vm/vwl/PaintContext.h"

#include "vm/gp/Region.h"
#include "vm/uia/Picture.h"
#include "vm/vwl/Canvas.h"
#include "vm/vwl/LazyPicture.h"

#include "widget/RectMath.h"
#include "widget/RegionRects.h"

namespace VM::VWL {

// Only pointers are kept, so the canvas, region and clip must outlive the context; the scale is
// read once, here.
PaintContext::PaintContext(Canvas& canvas, const GP::Region& region, const GP::Rect& widgetClip)
    : m_canvas(&canvas), m_region(&region), m_clip(&widgetClip), m_scale(canvas.scale()) {}

void PaintContext::forEachClip(const GP::Rect& r, const std::function<void(const GP::Rect&)>& draw) const {
    const GP::Point origin = m_canvas->origin();
    // With origin (10,5), r {0,0,20,10} becomes {10,5,30,15} before the widget clip cuts it.
    const GP::Rect bound = DETAIL::intersect(DETAIL::offset(r, origin.x, origin.y), *m_clip);
    if (bound.isEmpty())
        return;
    DETAIL::forEachRectNear(*m_region, bound, [&](const GP::Rect& rect) {
        // The rectangles yielded near bound may extend past it, so each is cut again.
        const GP::Rect piece = DETAIL::intersect(rect, bound);
        if (!piece.isEmpty())
            draw(DETAIL::offset(piece, -origin.x, -origin.y));
    });
}

void PaintContext::clipped(const GP::Rect& r, const std::function<void()>& draw) const {
    forEachClip(r, [&](const GP::Rect& clip) {
        m_canvas->setClip(clip);
        draw();
        m_canvas->resetClip();
    });
}

void PaintContext::drawPicture(const GP::Rect& r, const UIA::Picture* picture, int frame, bool blend) {
    if (!picture)
        return;
    clipped(r, [&] {
        // Pictures with fixed margins are stretched nine-slice over r; the others are drawn once
        // at its top-left corner at their own size.
        if (picture->fixedMarginFlags() != 0)
            m_canvas->drawPictureNineSlice(r, picture, frame, nullptr, blend);
        else
            m_canvas->drawPicture({r.left, r.top}, picture, frame, nullptr, blend);
    });
}

void PaintContext::drawText(const std::string& text, const GP::Rect& r, UIA::Font& font, std::uint32_t colour,
                            int alignment, bool rotated) {
    clipped(r, [&] { m_canvas->drawText(text, r, font, colour, alignment, rotated); });
}

void PaintContext::dyePicture(const GP::Rect& r, std::uint32_t colour, LazyPicture& mask, int frame) {
    // The mask is resolved at the context's scale, and a null result draws nothing.
    const UIA::Picture* picture = mask.get(m_scale);
    if (!picture)
        return;
    clipped(r, [&] { m_canvas->dyePicture(r, colour, picture, frame, nullptr); });
}

void PaintContext::fillAndFrame(const GP::Rect& r, std::uint32_t fillColour, std::uint32_t frameColour) {
    forEachClip(r, [&](const GP::Rect& clip) {
        // A fully transparent colour draws nothing; the fill uses the piece directly, while the
        // frame draws the whole r under the piece's clip, so its edges appear only where the piece
        // reaches them.
        if ((fillColour >> 24) != 0)
            m_canvas->fillRect(clip, fillColour);
        if ((frameColour >> 24) != 0) {
            m_canvas->setClip(clip);
            m_canvas->drawRect(r, frameColour);
            m_canvas->resetClip();
        }
    });
}

}  // namespace VM::VWL
