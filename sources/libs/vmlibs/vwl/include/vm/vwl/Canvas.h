/*
 * Declares an abstract drawing surface made only of pure virtual members, so each implementation
 * supplies the state (clip, origin, size, scale, alpha) and every drawing primitive. PaintContext
 * drives it, clipping the canvas to each rectangle of a repainted region and repeating one drawing
 * call per rectangle. Each picture operation comes in two forms: one takes a ready Picture
 * pointer, the other a LazyPicture.
 */
#pragma once
// The scaled drawing surface of widget painting: widgets draw in points, the
// canvas turns them into device pixels with its scale.

#include "vm/gp/Geometry.h"

#include <cstdint>
#include <string>

namespace VM::UIA {
class Font;
class Picture;
}  // namespace VM::UIA

namespace VM::VWL {

// The lazy draws take this by non-const reference because LazyPicture::get, which makes or fetches
// the picture for a scale, is non-const and fills its per-scale cache.
class LazyPicture;

class Canvas {
public:
    // Virtual so that deleting an implementation through a Canvas pointer runs that
    // implementation's destructor.
    virtual ~Canvas() = default;

    virtual void setHasAlpha(bool hasAlpha) = 0;
    virtual void resetClip() = 0;
    virtual void setClip(const GP::Rect& rect) = 0;
    virtual void resetOrigin() = 0;
    virtual void setOrigin(const GP::Point& origin) = 0;
    virtual GP::Point origin() const = 0;
    virtual void resize(const GP::Size& size) = 0;
    virtual void fill(std::uint32_t value) = 0;
    virtual void blendPixel(const GP::Point& point, std::uint32_t colour) = 0;
    virtual void drawLine(const GP::Point& from, const GP::Point& to, std::uint32_t colour) = 0;
    virtual void drawVerticalLine(const GP::Point& point, int length, std::uint32_t colour) = 0;
    virtual void drawHorizontalLine(const GP::Point& point, int length, std::uint32_t colour) = 0;
    // Takes float endpoints, unlike the other line draws, so an antialiased line can start and end
    // between pixels.
    virtual void drawLineAntialiased(float x0, float y0, float x1, float y1, std::uint32_t colour) = 0;
    virtual void drawRect(const GP::Rect& rect, std::uint32_t colour) = 0;
    virtual void fillRect(const GP::Rect& rect, std::uint32_t colour) = 0;
    virtual void setRectPixels(const GP::Rect& rect, std::uint32_t value) = 0;
    virtual void invertRect(const GP::Rect& rect) = 0;
    virtual void drawPicture(const GP::Point& point, const UIA::Picture* picture, int frame, const GP::Rect* sourceRect,
                             bool blend) = 0;
    virtual void drawLazyPicture(const GP::Point& point, LazyPicture& picture, int frame, const GP::Rect* sourceRect,
                                 bool blend) = 0;
    // In the usual nine-slice manner, the corners keep their size while the edges and the middle
    // stretch to fill destination.
    virtual void drawPictureNineSlice(const GP::Rect& destination, const UIA::Picture* picture, int frame,
                                      const GP::Rect* clip, bool blend) = 0;
    virtual void drawLazyPictureNineSlice(const GP::Rect& destination, LazyPicture& picture, int frame,
                                          const GP::Rect* clip, bool blend) = 0;
    // The picture serves as a mask that colour is painted through, as PaintContext::dyePicture
    // passes it.
    virtual void dyePicture(const GP::Rect& destination, std::uint32_t colour, const UIA::Picture* mask, int frame,
                            const GP::Rect* clip) = 0;
    virtual void dyeLazyPicture(const GP::Rect& destination, std::uint32_t colour, LazyPicture& mask, int frame,
                                const GP::Rect* clip) = 0;
    virtual void drawText(const std::string& text, const GP::Rect& rect, UIA::Font& font, std::uint32_t colour,
                          int alignment, bool rotated) = 0;
    virtual void setScale(float scale) = 0;
    virtual float scale() const = 0;
    virtual UIA::Picture* picture() = 0;
    virtual std::uint32_t* pixels() = 0;
};

}  // namespace VM::VWL
