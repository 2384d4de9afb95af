#pragma once
// Paints a widget from its resolved style values: background fill and frame,
// picture, dye mask and text, each taken for the widget's states at the
// moment of painting.

#include "vm/gp/Geometry.h"
#include "vm/uia/Font.h"

#include <cstdint>
#include <functional>
#include <string>

namespace VM::VWL {

class PaintContext;
class ResolvedStyle;
class Widget;

class StylePainter {
public:
    using tElideHook = std::function<std::string(const std::string& text, const UIA::Font* font, int width)>;
    using tFrameHook = std::function<void(std::int32_t& frame)>;

    // Layer 0 and then the dye mask over the whole widget.
    void paint(const Widget& widget, PaintContext& context);
    void paintLayer(const Widget& widget, const GP::Rect& rect, int layer, PaintContext& context);
    void paintDyeMask(const Widget& widget, const GP::Rect& rect, PaintContext& context);
    // The text in the content box; orientation 1 is rotated.
    void paintText(const Widget& widget, const std::string& text, PaintContext& context, int orientation);
    void paintTextLine(const Widget& widget, const std::string& line, const GP::Rect& rect, PaintContext& context,
                       int alignment, int orientation);
    // The text shortened to a width in points.
    std::string shorten(const Widget& widget, const std::string& text, int width);

    void setElideHook(tElideHook hook) { m_elideHook = std::move(hook); }
    void setFrameHook(tFrameHook hook) { m_frameHook = std::move(hook); }
    void setPaletteIndex(std::int32_t index) { m_paletteIndex = index; }
    std::int32_t paletteIndex() const { return m_paletteIndex; }

private:
    ResolvedStyle& lookUp(const Widget& widget);
    GP::Rect pictureTarget(const Widget& widget, const GP::Rect& rect) const;
    void drawText(const Widget& widget, const std::string& text, GP::Rect box, PaintContext& context, int alignment,
                  int orientation);

    ResolvedStyle* m_resolved = nullptr;
    tElideHook m_elideHook;
    tFrameHook m_frameHook;
    UIA::TextShortener m_shortener;
    std::int32_t m_paletteIndex = 0;
};

}  // namespace VM::VWL
