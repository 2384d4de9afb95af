/*
 * Shows wrapped text one line per row. applyStyle reads the alignments and line spacing from the
 * style, then wraps again. wrapText extends the base wrapping: when m_autoHeight is set, it
 * resizes the label to fit all lines. paint steps down by pitch() per line, offsets the block by
 * the vertical alignment when the height is fixed, and ends the last line that fits with "..".
 */
#include "vm/vwl/MultilineLabel.h"

#include "vm/uia/Font.h"
#include "vm/vwl/PropertyNames.h"

#include <algorithm>
#include <cmath>

namespace VM::VWL {

MultilineLabel::~MultilineLabel() = default;

GP::Identifier MultilineLabel::typeName() const {
    static const GP::Identifier name(std::string("MultilineLabel"));
    return name;
}

// The font's line height is in device units; dividing by the pane scale and rounding gives layout
// units. Example: line height 30 at scale 2 with spacing 1 gives a pitch of 15 + 1 = 16. With no
// font the pitch is just the spacing.
std::int32_t MultilineLabel::pitch() const {
    const UIA::Font* font = currentFont();
    const std::int32_t height =
        font ? static_cast<std::int32_t>(std::lroundf(static_cast<float>(font->lineHeight()) / paneScale())) : 0;
    return height + m_lineSpacing;
}

void MultilineLabel::applyStyle() {
    m_horizontalAlignment =
        PropertyNames::horizontalAlignmentValue(getStyleString(PropertyNames::horizontalAlignment, "left"));
    // Any other word is left (4096), which draws from the top.
    m_verticalAlignment = PropertyNames::verticalAlignmentValue(getStyleString(PropertyNames::verticalAlignment, "top"))
                              .value_or(Edge::Left);
    m_lineSpacing = getStyleInt(PropertyNames::lineSpacing, 0);
    Widget::applyStyle();
    wrapText();
    markDirty(0);
}

void MultilineLabel::wrapText() {
    if (!pane())
        return;
    MultilineText::wrapText();
    if (!m_autoHeight)
        return;
    // Example: 3 lines at pitch 16 give a height of 48. A nonzero maximum height caps it; 0 sets
    // no cap. The width is kept.
    std::int32_t height = pitch() * static_cast<std::int32_t>(lineCount());
    if (maximumSize().height != 0)
        height = std::min(height, maximumSize().height);
    setSize({size().width, height});
}

void MultilineLabel::paint(PaintContext& context) {
    painterState().paint(*this, context);
    const auto n = static_cast<std::int32_t>(lineCount());
    const std::int32_t p = pitch();
    const Box& m = margins();
    const std::int32_t height = size().height;
    std::int32_t v = 0;
    if (!m_autoHeight) {
        // Example: a content height of 100 holding 3 lines at pitch 16 gives v = 26 when centred
        // and 52 at the bottom. When the lines overflow, v goes negative and the block moves up.
        const std::int32_t contentHeight = height - m.bottom - m.top;
        if (m_verticalAlignment == Edge::Center)
            v = (contentHeight - n * p) / 2;
        else if (m_verticalAlignment == Edge::Bottom)
            v = contentHeight - n * p;
    }
    const GP::Rect content{m.left, m.top, size().width - m.right, height - m.bottom};
    const std::int32_t alignment = m_horizontalAlignment | Edge::Top;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t top = v + m.top + i * p;
        const GP::Rect lineRect{m.left, top, size().width - m.right, top + p};
        // Lines that lie wholly outside the content box are skipped, not clipped.
        if (lineRect.left >= content.right || lineRect.right <= content.left || lineRect.top >= content.bottom ||
            lineRect.bottom <= content.top)
            continue;
        std::string text = line(static_cast<std::size_t>(i));
        // The next line does not fit when it would end below the label; one
        // that ends exactly at the bottom still fits.
        if (!m_autoHeight && i + 1 < n && top + 2 * p > height) {
            // The trailing line feed is dropped so the dots follow the visible text.
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            painterState().paintTextLine(*this, text + "..", lineRect, context, alignment, 0);
            return;
        }
        painterState().paintTextLine(*this, text, lineRect, context, alignment, 0);
    }
}

}  // namespace VM::VWL
