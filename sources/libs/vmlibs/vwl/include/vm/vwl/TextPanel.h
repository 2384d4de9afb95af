#pragma once
// The part of buttons and labels that shows one text in one style: the text,
// and sizing the widget to it.

#include "vm/uia/Font.h"
#include "vm/vwl/StylePainter.h"
#include "vm/vwl/WidgetTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace VM::VWL {

template <class T>
class TextPanel : public WidgetTemplate<T> {
public:
    // Marks the widget dirty when the text changed; fits it to the text in any case.
    void changeText(const std::string& text) {
        if (text != m_text) {
            m_text = text;
            this->markDirty(0);
        }
        fitToText();
    }

    // With auto size in a pane, the widget takes the size of its text plus its margins.
    void fitToText() {
        if (!m_autoSize || !this->pane())
            return;
        const float scale = this->paneScale();
        // The measures are device pixels at the pane's scale; fonts are
        // shared and always drawn at the scale set last. A font of "no"
        // measures as an empty text.
        auto* font = const_cast<UIA::Font*>(this->getStyleFont());
        std::int32_t widest = 0;
        std::int32_t tall = 0;
        if (font) {
            font->setScale(scale);
            const auto lines = static_cast<std::int32_t>(std::count(m_text.begin(), m_text.end(), '\n')) + 1;
            widest = font->maxLineWidth(m_text);
            tall = font->lineHeight() * lines;
        }
        const bool horizontal = m_orientation == 0;
        const auto points = [scale](std::int32_t pixels) {
            return static_cast<std::int32_t>(std::lroundf(static_cast<float>(pixels) / scale));
        };
        const auto& m = this->margins();
        std::int32_t width = m.left + points(horizontal ? widest : tall) + m.right;
        if (this->maximumSize().width != 0)
            width = std::min(width, this->maximumSize().width);
        this->setSize({width, this->size().height});
        std::int32_t height = m.top + points(horizontal ? tall : widest) + m.bottom;
        if (this->maximumSize().height != 0)
            height = std::min(height, this->maximumSize().height);
        this->setSize({this->size().width, height});
    }

    void applyStyle() override {
        Widget::applyStyle();
        fitToText();
    }

    void setAutoSize(bool autoSize) {
        if (autoSize == m_autoSize)
            return;
        m_autoSize = autoSize;
        fitToText();
    }

    const std::string& text() const { return m_text; }
    bool autoSize() const { return m_autoSize; }
    std::int32_t orientation() const { return m_orientation; }
    // The painter caches the widget's style record while it paints.
    StylePainter& painterState() const { return m_painterState; }

protected:
    // The background and the text in the content box, the look of the
    // widget's current state taken from the style.
    void installTextPainter() {
        this->setPainter([](const T& widget, PaintContext& context) {
            widget.painterState().paint(widget, context);
            widget.painterState().paintText(widget, widget.text(), context, widget.orientation());
        });
    }

private:
    std::string m_text;
    bool m_autoSize = false;
    mutable StylePainter m_painterState;
    std::int32_t m_orientation = 0;
};

}  // namespace VM::VWL
