#pragma once
// A text broken into lines that fit the widget's content width, wrapped again
// when the text, the width or the style changes.

#include "vm/vwl/StylePainter.h"
#include "vm/vwl/WidgetTemplate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VM::UIA {
class Font;
}

namespace VM::VWL::DETAIL {

class MultilineText : public WidgetTemplate<MultilineText> {
public:
    MultilineText() = default;
    ~MultilineText() override;

    void onGeometryChanged() override;
    void applyStyle() override;
    // Invalid UTF-8 and control characters other than the line feed are dropped.
    virtual void setText(const std::string& text);
    // Without a pane the lines stay as they are until the next wrap.
    virtual void wrapText();

    const std::string& text() const { return m_text; }
    std::size_t lineCount() const { return m_lines.size() - 1; }
    // The bytes of a line up to the next line's start, cut to the text.
    std::string line(std::size_t index) const;
    const std::vector<std::size_t>& lineStarts() const { return m_lines; }
    std::int32_t lineSpacing() const { return m_lineSpacing; }
    std::int32_t wrapWidth() const { return m_wrapWidth; }

protected:
    // The style's current font at the pane's scale; null for "no".
    UIA::Font* currentFont() const;
    StylePainter& painterState() const { return m_painterState; }
    std::int32_t contentWidth() const { return size().width - margins().left - margins().right; }

    std::int32_t m_lineSpacing = 0;

private:
    mutable StylePainter m_painterState;
    std::string m_text;
    // Every line start, then the end of the text.
    std::vector<std::size_t> m_lines{0, 0};
    std::int32_t m_wrapWidth = 0;
};

}  // namespace VM::VWL::DETAIL
