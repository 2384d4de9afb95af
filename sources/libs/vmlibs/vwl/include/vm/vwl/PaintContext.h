#pragma once
// The argument of every widget paint: the canvas, the region being repainted
// and the widget's clip. Each drawing call is repeated once per rectangle of
// the region, with the canvas clipped to it.

#include "vm/gp/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VM::GP {
class Region;
}
namespace VM::UIA {
class Font;
class Picture;
}  // namespace VM::UIA

namespace VM::VWL {

class Canvas;
class LazyPicture;

class PaintContext {
public:
    static constexpr int PassBackground = 1;
    static constexpr int PassForeground = 2;

    PaintContext(Canvas& canvas, const GP::Region& region, const GP::Rect& widgetClip);

    Canvas& canvas() const { return *m_canvas; }
    const GP::Region& region() const { return *m_region; }
    const GP::Rect& widgetClip() const { return *m_clip; }
    float scale() const { return m_scale; }
    int pass() const { return m_pass; }
    void setPass(int pass) { m_pass = pass; }

    // R is in the widget's own coordinates (points).
    void drawPicture(const GP::Rect& r, const UIA::Picture* picture, int frame, bool blend);
    void drawText(const std::string& text, const GP::Rect& r, UIA::Font& font, std::uint32_t colour, int alignment,
                  bool rotated);
    void dyePicture(const GP::Rect& r, std::uint32_t colour, LazyPicture& mask, int frame);
    void fillAndFrame(const GP::Rect& r, std::uint32_t fillColour, std::uint32_t frameColour);

    // Calls draw once per clip rectangle (widget coordinates) of the region
    // within R; the canvas clip is left to the caller.
    void forEachClip(const GP::Rect& r, const std::function<void(const GP::Rect&)>& draw) const;

private:
    void clipped(const GP::Rect& r, const std::function<void()>& draw) const;

    Canvas* m_canvas;
    const GP::Region* m_region;
    const GP::Rect* m_clip;
    float m_scale;
    int m_pass = PassBackground;
};

}  // namespace VM::VWL
