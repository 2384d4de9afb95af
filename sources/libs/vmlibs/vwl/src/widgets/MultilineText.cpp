/*
 * Holds the text as sanitized UTF-8 together with m_lines, the start offset of each line followed
 * by the text size. setText cleans the text and wraps it again. wrapText breaks lines with the
 * current font at the content width, or only at line feeds when there is no font.
 * onGeometryChanged wraps again only when the content width changes. With no pane, wrapping is
 * skipped, so m_lines can still describe an earlier text.
 */
#include "vm/vwl/MultilineText.h"

#include "vm/gp/Text.h"
#include "vm/uia/Font.h"
#include "vm/vwl/LineBreaking.h"
#include "vm/vwl/PropertyNames.h"
#include "vm/vwl/ResolvedStyle.h"
#include "vm/vwl/StyleSheetManager.h"

#include <algorithm>

namespace VM::VWL::DETAIL {

namespace {

// Removes control bytes below 32 except the line feed, for example tabs and carriage returns.
std::string cleaned(const std::string& text) {
    std::string clean = GP::sanitizeUtf8(text);
    clean.erase(std::remove_if(clean.begin(), clean.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 32 && c != '\n'; }),
                clean.end());
    return clean;
}

// Without a font every character measures 0: lines end only at line feeds.
std::vector<std::size_t> lineFeedStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
            starts.push_back(i + 1);
    starts.push_back(text.size());
    return starts;
}

}  // namespace

MultilineText::~MultilineText() = default;

std::string MultilineText::line(std::size_t index) const {
    // n lines need n + 1 offsets. An index with no following offset gives an empty string.
    if (index + 1 >= m_lines.size())
        return {};
    // Lines wrapped for an earlier text (the widget had no pane since) may
    // start past the end of a shorter one.
    const std::size_t start = std::min(m_lines[index], m_text.size());
    const std::size_t end = std::min(std::max(m_lines[index + 1], start), m_text.size());
    return m_text.substr(start, end - start);
}

UIA::Font* MultilineText::currentFont() const {
    return StyleSheetManager::instance().resolvedStyle(*this).currentFont();
}

void MultilineText::setText(const std::string& text) {
    // The raw text is compared first as a cheap test. Cleaning can then turn a different input
    // into the current text, which also needs no new wrap.
    if (text == m_text)
        return;
    std::string clean = cleaned(text);
    if (clean == m_text)
        return;
    m_text = std::move(clean);
    wrapText();
}

void MultilineText::wrapText() {
    if (!pane())
        return;
    const UIA::Font* font = currentFont();
    m_lines = font ? breakLines(m_text, contentWidth(), *font, paneScale()) : lineFeedStarts(m_text);
    markDirty(0);
}

void MultilineText::onGeometryChanged() {
    const std::int32_t width = contentWidth();
    // Height changes, and width changes that leave the content width the same, do not wrap the
    // text again.
    if (width == m_wrapWidth)
        return;
    m_wrapWidth = width;
    wrapText();
}

void MultilineText::applyStyle() {
    m_lineSpacing = getStyleInt(PropertyNames::lineSpacing, 0);
    Widget::applyStyle();
    wrapText();
    markDirty(0);
}

}  // namespace VM::VWL::DETAIL
