/*
 * Draws into a UIA::Picture at a scale factor: each call takes logical coordinates and turns them
 * into device pixels before forwarding to the picture's primitives. Points and sizes are rounded
 * to the nearest pixel and rectangles outward. At scales other than 1, lines go instead to an
 * anti-aliased stroke whose width is the scale. The origin is kept as a base origin plus a scaled
 * offset, and rectangle operations are cut to the picture bounds. Rotated text is drawn through a
 * transposed scratch picture. resize and setScale reallocate the picture and clear it to 0, so its
 * content must be drawn again.
 */
#include "vm/vwl/BackgroundDrawingCanvas.h"

#include "vm/uia/Font.h"
#include "vm/uia/PictureCombiner.h"
#include "vm/vwl/Edge.h"
#include "vm/vwl/LazyPicture.h"
#include "vm/vwl/Library.h"

#include "widget/CanvasStroke.h"
#include "widget/RectMath.h"

#include <cmath>
#include <cstring>

namespace VM::VWL {

BackgroundDrawingCanvas::BackgroundDrawingCanvas() : m_picture(new UIA::Picture) {
    m_picture->setOpaqueTarget(opaqueBackBuffer());
}

// The picture is deleted only when m_ownsPicture is set.
BackgroundDrawingCanvas::~BackgroundDrawingCanvas() {
    if (m_ownsPicture)
        delete m_picture;
}

// lroundf rounds halves away from zero: at scale 1.5, x = 3 gives 4.5, which becomes 5.
GP::Point BackgroundDrawingCanvas::scalePoint(const GP::Point& p) const {
    return {static_cast<std::int32_t>(std::lroundf(static_cast<float>(p.x) * m_scale)),
            static_cast<std::int32_t>(std::lroundf(static_cast<float>(p.y) * m_scale))};
}

// Rounding outward keeps every covered pixel: at scale 1.5, {1,1,3,3} gives floor 1.5 = 1 and ceil
// 4.5 = 5, so {1,1,5,5}.
GP::Rect BackgroundDrawingCanvas::scaleRect(const GP::Rect& r) const {
    return {static_cast<std::int32_t>(std::floor(static_cast<float>(r.left) * m_scale)),
            static_cast<std::int32_t>(std::floor(static_cast<float>(r.top) * m_scale)),
            static_cast<std::int32_t>(std::ceil(static_cast<float>(r.right) * m_scale)),
            static_cast<std::int32_t>(std::ceil(static_cast<float>(r.bottom) * m_scale))};
}

GP::Size BackgroundDrawingCanvas::scaleSize(const GP::Size& s) const {
    return {static_cast<std::int32_t>(std::lroundf(static_cast<float>(s.width) * m_scale)),
            static_cast<std::int32_t>(std::lroundf(static_cast<float>(s.height) * m_scale))};
}

void BackgroundDrawingCanvas::setHasAlpha(bool hasAlpha) { m_picture->setHasAlpha(hasAlpha); }

void BackgroundDrawingCanvas::resetClip() { m_picture->resetClip(); }

void BackgroundDrawingCanvas::setClip(const GP::Rect& rect) { m_picture->setClip(scaleRect(rect)); }

void BackgroundDrawingCanvas::resetOrigin() {
    m_originOffset = {};
    m_picture->setOrigin(m_baseOrigin);
}

void BackgroundDrawingCanvas::setOrigin(const GP::Point& origin) {
    // Only the offset is stored scaled; the base origin is always added to it unscaled.
    m_originOffset = scalePoint(origin);
    m_picture->setOrigin({m_baseOrigin.x + m_originOffset.x, m_baseOrigin.y + m_originOffset.y});
}

GP::Point BackgroundDrawingCanvas::origin() const {
    // The stored offset is converted back, so the result can differ from what was set: at 1.5,
    // setting 3 stores 5, and 5 / 1.5 = 3.33 reads back as 3.
    return {static_cast<std::int32_t>(std::lroundf(static_cast<float>(m_originOffset.x) / m_scale)),
            static_cast<std::int32_t>(std::lroundf(static_cast<float>(m_originOffset.y) / m_scale))};
}

void BackgroundDrawingCanvas::resize(const GP::Size& size) {
    // resize does nothing unless this canvas owns the picture and the size changed; the logical
    // size is remembered so that setScale can recompute the device size.
    if (!m_ownsPicture || size == m_logicalSize)
        return;
    m_logicalSize = size;
    const GP::Size device = scaleSize(size);
    // A negative device size is clamped to 0.
    m_picture->resize(static_cast<std::uint32_t>(std::max(device.width, 0)),
                      static_cast<std::uint32_t>(std::max(device.height, 0)), true);
    m_picture->fill(0);
}

void BackgroundDrawingCanvas::fill(std::uint32_t value) { m_picture->fill(value); }

// Picture pixel (0, 0) sits at minus the origin in drawing coordinates, so that is where the
// bounds start.
GP::Rect BackgroundDrawingCanvas::pictureBounds() const {
    const GP::Point& o = m_picture->origin();
    return {-o.x, -o.y, m_picture->width() - o.x, m_picture->height() - o.y};
}

bool BackgroundDrawingCanvas::writable(int x, int y) const {
    // The clip is in drawing coordinates; the picture's own bounds are shifted by the origin.
    const GP::Point p{x, y};
    return DETAIL::holds(pictureBounds(), p) && (!m_picture->clipActive() || DETAIL::holds(m_picture->clip(), p));
}

void BackgroundDrawingCanvas::blendPixel(const GP::Point& point, std::uint32_t colour) {
    // The point is scaled first, and both the bounds test and the clip test run in device pixels.
    const GP::Point p = scalePoint(point);
    if (writable(p.x, p.y))
        m_picture->blendPixel(p.x, p.y, colour);
}

void BackgroundDrawingCanvas::stroke(float x0, float y0, float x1, float y1, std::uint32_t colour) {
    // The width is the scale, so a one-logical-pixel line stays one logical pixel thick; callers
    // pass coordinates that are already scaled.
    DETAIL::strokeSegment(*m_picture, x0, y0, x1, y1, m_scale, colour);
}

void BackgroundDrawingCanvas::drawLine(const GP::Point& from, const GP::Point& to, std::uint32_t colour) {
    const GP::Point a = scalePoint(from);
    const GP::Point b = scalePoint(to);
    // Only at exactly 1 does the picture's own one-pixel primitive draw the line.
    if (m_scale == 1.0f)
        m_picture->drawLine(a.x, a.y, b.x, b.y, colour);
    else
        stroke(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x), static_cast<float>(b.y),
               colour);
}

void BackgroundDrawingCanvas::drawVerticalLine(const GP::Point& point, int length, std::uint32_t colour) {
    const GP::Point p = scalePoint(point);
    // The length is scaled and rounded on its own, not derived from a scaled end point.
    const int scaled = static_cast<int>(std::lroundf(static_cast<float>(length) * m_scale));
    if (m_scale == 1.0f)
        m_picture->drawVerticalLine(p.x, p.y, scaled, colour);
    else
        stroke(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.x),
               static_cast<float>(p.y + scaled), colour);
}

void BackgroundDrawingCanvas::drawHorizontalLine(const GP::Point& point, int length, std::uint32_t colour) {
    const GP::Point p = scalePoint(point);
    const int scaled = static_cast<int>(std::lroundf(static_cast<float>(length) * m_scale));
    if (m_scale == 1.0f)
        m_picture->drawHorizontalLine(p.x, p.y, scaled, colour);
    else
        stroke(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.x + scaled),
               static_cast<float>(p.y), colour);
}

void BackgroundDrawingCanvas::drawLineAntialiased(float x0, float y0, float x1, float y1, std::uint32_t colour) {
    x0 *= m_scale;
    y0 *= m_scale;
    x1 *= m_scale;
    y1 *= m_scale;
    // At other scales the scaled end points are truncated to integers and then stroked.
    if (m_scale == 1.0f)
        m_picture->drawLineAntialiased(x0, y0, x1, y1, colour);
    else
        stroke(static_cast<float>(static_cast<int>(x0)), static_cast<float>(static_cast<int>(y0)),
               static_cast<float>(static_cast<int>(x1)), static_cast<float>(static_cast<int>(y1)), colour);
}

// Rectangles are rounded outward but the picture's size is rounded to the
// nearest pixel: at a fractional scale a rectangle touching the right or
// bottom edge reaches one pixel past the picture, so each is cut to it.

void BackgroundDrawingCanvas::drawRect(const GP::Rect& rect, std::uint32_t colour) {
    const GP::Rect r = scaleRect(rect);
    // Cut, the outline would move: the picture is clipped instead.
    if (!m_picture->clipActive() && DETAIL::intersect(r, pictureBounds()) != r) {
        UIA::ClipScope inside(*m_picture, pictureBounds());
        m_picture->drawRect(r.left, r.top, r.width(), r.height(), colour);
        return;
    }
    m_picture->drawRect(r.left, r.top, r.width(), r.height(), colour);
}

void BackgroundDrawingCanvas::fillRect(const GP::Rect& rect, std::uint32_t colour) {
    // At scale 1.2 a 1x1 logical picture is 1x1 device pixels, but the full rectangle scales to
    // {0,0,2,2}; the cut leaves {0,0,1,1}.
    const GP::Rect r = DETAIL::intersect(scaleRect(rect), pictureBounds());
    m_picture->fillRect(r.left, r.top, r.width(), r.height(), colour);
}

void BackgroundDrawingCanvas::setRectPixels(const GP::Rect& rect, std::uint32_t value) {
    m_picture->setRectPixels(DETAIL::intersect(scaleRect(rect), pictureBounds()), value);
}

void BackgroundDrawingCanvas::invertRect(const GP::Rect& rect) {
    const GP::Rect r = DETAIL::intersect(scaleRect(rect), pictureBounds());
    m_picture->invertRect(r.left, r.top, r.width(), r.height());
}

void BackgroundDrawingCanvas::drawPicture(const GP::Point& point, const UIA::Picture* picture, int frame,
                                          const GP::Rect* sourceRect, bool blend) {
    if (!picture)
        return;
    // Only the position is scaled; the source picture is drawn at its own pixel size.
    const GP::Point p = scalePoint(point);
    GP::Rect scaledSource;
    const GP::Rect* source = nullptr;
    if (sourceRect) {
        // The source rectangle is scaled outward into device pixels, like the destination.
        scaledSource = scaleRect(*sourceRect);
        source = &scaledSource;
    }
    if (blend)
        UIA::blendPicture(*m_picture, p.x, p.y, *picture, frame, source);
    else
        UIA::copyPicture(*m_picture, p.x, p.y, *picture, frame, source);
}

void BackgroundDrawingCanvas::drawLazyPicture(const GP::Point& point, LazyPicture& picture, int frame,
                                              const GP::Rect* sourceRect, bool blend) {
    // The lazy picture supplies a version for the current scale; a null result draws nothing.
    const UIA::Picture* made = picture.get(m_scale);
    if (!made)
        return;
    const GP::Point p = scalePoint(point);
    if (blend)
        UIA::blendPicture(*m_picture, p.x, p.y, *made, frame, sourceRect);
    else
        UIA::copyPicture(*m_picture, p.x, p.y, *made, frame, sourceRect);
}

void BackgroundDrawingCanvas::drawPictureNineSlice(const GP::Rect& destination, const UIA::Picture* picture, int frame,
                                                   const GP::Rect* clip, bool blend) {
    if (!picture)
        return;
    // The destination and the optional clip are both scaled outward before the nine-slice draw.
    const GP::Rect d = scaleRect(destination);
    GP::Rect scaledClip;
    const GP::Rect* c = nullptr;
    if (clip) {
        scaledClip = scaleRect(*clip);
        c = &scaledClip;
    }
    if (blend)
        UIA::blendPictureNineSlice(*m_picture, d, *picture, frame, c);
    else
        UIA::copyPictureNineSlice(*m_picture, d, *picture, frame, c);
}

void BackgroundDrawingCanvas::drawLazyPictureNineSlice(const GP::Rect& destination, LazyPicture& picture, int frame,
                                                       const GP::Rect* clip, bool blend) {
    // A null result from get is handled by drawPictureNineSlice's own check.
    drawPictureNineSlice(destination, picture.get(m_scale), frame, clip, blend);
}

void BackgroundDrawingCanvas::dyePicture(const GP::Rect& destination, std::uint32_t colour, const UIA::Picture* mask,
                                         int frame, const GP::Rect* clip) {
    if (!mask)
        return;
    const std::uint32_t dye = colour;
    // The combiner uses the DyeUsingAlphaMask functor and is given a pointer to the local colour,
    // which must outlive the draw below.
    UIA::PictureCombiner<UIA::PictureCombinerFunctors::DyeUsingAlphaMask> combiner(*m_picture, &dye);
    combiner.drawNineSlice(scaleRect(destination), *mask, static_cast<std::uint32_t>(frame), clip);
}

void BackgroundDrawingCanvas::dyeLazyPicture(const GP::Rect& destination, std::uint32_t colour, LazyPicture& mask,
                                             int frame, const GP::Rect* clip) {
    dyePicture(destination, colour, mask.get(m_scale), frame, clip);
}

void BackgroundDrawingCanvas::drawText(const std::string& text, const GP::Rect& rect, UIA::Font& font,
                                       std::uint32_t colour, int alignment, bool rotated) {
    // The font's scale is set to the canvas scale and left that way after the call.
    font.setScale(m_scale);
    const GP::Rect box = scaleRect(rect);
    if (rotated) {
        drawRotatedText(text, box, font, colour, alignment);
        return;
    }
    // Only up to the first NUL byte.
    font.drawText(*m_picture, box, text.c_str(), static_cast<int>(std::strlen(text.c_str())), colour, alignment, 0);
}

namespace {

// A quarter turn anticlockwise: what was the bottom edge of the box becomes its left.
int turnedAlignment(int flags) {
    // Only these four edge bits are carried over, and any other flag bit is dropped; for example
    // Bottom|Right becomes Left|Bottom.
    int turned = 0;
    if (flags & Edge::Bottom)
        turned |= Edge::Left;
    if (flags & Edge::Top)
        turned |= Edge::Right;
    if (flags & Edge::Left)
        turned |= Edge::Top;
    if (flags & Edge::Right)
        turned |= Edge::Bottom;
    return turned;
}

}  // namespace

// box is already in device pixels; this is called from drawText after scaling.
void BackgroundDrawingCanvas::drawRotatedText(const std::string& text, const GP::Rect& box, UIA::Font& font,
                                              std::uint32_t colour, int alignment) {
    const int boxWidth = box.width();
    const int boxHeight = box.height();
    if (boxWidth <= 0 || boxHeight <= 0)
        return;
    // The scratch picture is transposed, boxHeight wide and boxWidth tall, so text drawn
    // horizontally in it runs upward in the box.
    m_scratch.resize(static_cast<std::uint32_t>(boxHeight), static_cast<std::uint32_t>(boxWidth), false);
    if (!m_scratch.pixels())
        return;
    const GP::Point origin = m_picture->origin();
    const int width = m_picture->width();
    const int height = m_picture->height();
    // Scratch (j, i) holds the picture pixel at (left + i, bottom - 1 - j).
    auto source = [&](int j, int i, int& x, int& y) {
        // Picture coordinates are the drawing ones shifted by the origin and clamped at 0; pixels
        // past the width or height read as 0.
        x = std::max(box.left + i + origin.x, 0);
        y = std::max(box.bottom - 1 - j + origin.y, 0);
    };
    for (int i = 0; i < boxWidth; ++i)
        for (int j = 0; j < boxHeight; ++j) {
            int x, y;
            source(j, i, x, y);
            // For box {10,20,14,26} (4 wide, 6 tall), scratch entry (j = 0, i = 0) holds the
            // picture pixel at (10, 25), stored at row i, column j.
            m_scratch.pixels()[static_cast<std::ptrdiff_t>(i) * boxHeight + j] =
                (x < width && y < height) ? m_picture->pixels()[static_cast<std::ptrdiff_t>(y) * width + x] : 0;
        }
    // The text is drawn horizontally into the whole scratch picture, using the turned alignment.
    font.drawText(m_scratch, GP::Rect{0, 0, boxHeight, boxWidth}, text.c_str(),
                  static_cast<int>(std::strlen(text.c_str())), colour, turnedAlignment(alignment), 0);
    for (int i = 0; i < boxWidth; ++i)
        for (int j = 0; j < boxHeight; ++j) {
            const int x = box.left + i;
            const int y = box.bottom - 1 - j;
            // Each pixel goes back through the same mapping and is blended only where writable
            // allows, so the bounds and the clip hold.
            if (writable(x, y))
                m_picture->blendPixel(x, y, m_scratch.pixels()[static_cast<std::ptrdiff_t>(i) * boxHeight + j]);
        }
}

void BackgroundDrawingCanvas::setScale(float scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    // The device size is recomputed from the remembered logical size: 100x40 at 1.5 becomes
    // 150x60, and the picture is cleared.
    const GP::Size device = scaleSize(m_logicalSize);
    m_picture->resize(static_cast<std::uint32_t>(std::max(device.width, 0)),
                      static_cast<std::uint32_t>(std::max(device.height, 0)), true);
    m_picture->fill(0);
}

}  // namespace VM::VWL
