#pragma once
// Paints the lines of a multi-line text with a horizontal and a vertical
// alignment; its height can follow the number of lines, and a text that does
// not fit ends with "..".

#include "vm/vwl/Edge.h"
#include "vm/vwl/MultilineText.h"

#include <cstdint>

namespace VM::VWL {

class MultilineLabel : public DETAIL::MultilineText {
public:
    MultilineLabel() = default;
    ~MultilineLabel() override;

    GP::Identifier typeName() const override;
    void paint(PaintContext& context) override;
    void applyStyle() override;
    void wrapText() override;

    // Takes effect at the next wrap.
    void setAutoHeight(bool autoHeight) { m_autoHeight = autoHeight; }
    bool autoHeight() const { return m_autoHeight; }
    std::int32_t horizontalAlignment() const { return m_horizontalAlignment; }
    std::int32_t verticalAlignment() const { return m_verticalAlignment; }
    // The height of one line in points, line spacing included.
    std::int32_t pitch() const;

private:
    bool m_autoHeight = false;
    std::int32_t m_horizontalAlignment = Edge::Left;
    std::int32_t m_verticalAlignment = Edge::Top;
};

}  // namespace VM::VWL
