/*
 * Declares a Canvas that draws into a picture the window later copies to the screen. Callers draw
 * in logical coordinates, offset by an origin and limited by an optional clip. The scale set by
 * setScale, 1 until then, carries those coordinates to device pixels through scalePoint, scaleRect
 * and scaleSize. Copying is deleted, so one canvas alone holds m_picture.
 */
#pragma once
// The back buffer of a top-level widget window: an owned picture that the
// window copies to the screen.

#include "vm/uia/Picture.h"
#include "vm/vwl/Canvas.h"

namespace VM::VWL {

class BackgroundDrawingCanvas : public Canvas {
public:
    BackgroundDrawingCanvas();
    ~BackgroundDrawingCanvas() override;
    BackgroundDrawingCanvas(const BackgroundDrawingCanvas&) = delete;
    BackgroundDrawingCanvas& operator=(const BackgroundDrawingCanvas&) = delete;

    void setHasAlpha(bool hasAlpha) override;
    void resetClip() override;
    void setClip(const GP::Rect& rect) override;
    void resetOrigin() override;
    void setOrigin(const GP::Point& origin) override;
    GP::Point origin() const override;
    void resize(const GP::Size& size) override;
    void fill(std::uint32_t value) override;
    void blendPixel(const GP::Point& point, std::uint32_t colour) override;
    void drawLine(const GP::Point& from, const GP::Point& to, std::uint32_t colour) override;
    void drawVerticalLine(const GP::Point& point, int length, std::uint32_t colour) override;
    void drawHorizontalLine(const GP::Point& point, int length, std::uint32_t colour) override;
    void drawLineAntialiased(float x0, float y0, float x1, float y1, std::uint32_t colour) override;
    void drawRect(const GP::Rect& rect, std::uint32_t colour) override;
    void fillRect(const GP::Rect& rect, std::uint32_t colour) override;
    void setRectPixels(const GP::Rect& rect, std::uint32_t value) override;
    void invertRect(const GP::Rect& rect) override;
    void drawPicture(const GP::Point& point, const UIA::Picture* picture, int frame, const GP::Rect* sourceRect,
                     bool blend) override;
    void drawLazyPicture(const GP::Point& point, LazyPicture& picture, int frame, const GP::Rect* sourceRect,
                         bool blend) override;
    void drawPictureNineSlice(const GP::Rect& destination, const UIA::Picture* picture, int frame, const GP::Rect* clip,
                              bool blend) override;
    void drawLazyPictureNineSlice(const GP::Rect& destination, LazyPicture& picture, int frame, const GP::Rect* clip,
                                  bool blend) override;
    void dyePicture(const GP::Rect& destination, std::uint32_t colour, const UIA::Picture* mask, int frame,
                    const GP::Rect* clip) override;
    void dyeLazyPicture(const GP::Rect& destination, std::uint32_t colour, LazyPicture& mask, int frame,
                        const GP::Rect* clip) override;
    void drawText(const std::string& text, const GP::Rect& rect, UIA::Font& font, std::uint32_t colour, int alignment,
                  bool rotated) override;
    void setScale(float scale) override;
    // Returns the last value given to setScale, or 1.0 before any call.
    float scale() const override { return m_scale; }
    UIA::Picture* picture() override { return m_picture; }
    // Hands out the picture's own pixel buffer, so writes through it bypass clip, origin and
    // scale.
    std::uint32_t* pixels() override { return m_picture->pixels(); }

    // Points to device pixels.
    GP::Point scalePoint(const GP::Point& point) const;
    GP::Rect scaleRect(const GP::Rect& rect) const;
    GP::Size scaleSize(const GP::Size& size) const;

private:
    // The picture in drawing coordinates (its origin taken off).
    GP::Rect pictureBounds() const;
    // Inside the picture and inside its clip when one is active.
    bool writable(int x, int y) const;
    void stroke(float x0, float y0, float x1, float y1, std::uint32_t colour);
    void drawRotatedText(const std::string& text, const GP::Rect& box, UIA::Font& font, std::uint32_t colour,
                         int alignment);

    // The picture every drawing call writes into, and the one picture() and pixels() return.
    UIA::Picture* m_picture;
    // The origin is kept in two parts, a base and an offset, which resetOrigin and setOrigin can
    // change separately.
    GP::Point m_baseOrigin;
    GP::Point m_originOffset;
    // Starts true, marking the picture as belonging to this canvas.
    bool m_ownsPicture = true;
    GP::Size m_logicalSize;
    UIA::Picture m_scratch;
    // Starts at 1.0, meaning logical and device pixels coincide.
    float m_scale = 1.0f;
};

}  // namespace VM::VWL
