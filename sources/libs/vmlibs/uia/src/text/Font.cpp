/*
 * Loads a font file, keeps one render cache per display scale, and measures text in pixels. The
 * engine keeps font files by key, so fonts built from the same name or resource id share one
 * parsed file. setScale picks, and builds when missing, the cache for a scale. Glyph lookup and
 * line metrics use the cache at the current scale and turn to the fallback font when this one
 * refuses a character or has no cache.
 */
#include "vm/uia/Font.h"

#include "vm/gp/Module.h"
#include "vm/gp/ResourceStream.h"
#include "vm/gp/Stream.h"
#include "vm/uia/Utf8CharacterIterator.h"

#include <cmath>

namespace VM::UIA {

namespace {

FontEngine& engineOf(const FontDescription& description) {
    return description.engine ? *description.engine : FontEngine::instance();
}

// The program's file under a key, read from the stream the first time.
std::shared_ptr<FontFile> programFile(FontEngine& engine, const DETAIL::FontFileKey& key, GP::Stream& stream) {
    if (std::shared_ptr<FontFile> kept = engine.programFile(key))
        return kept;
    std::shared_ptr<FontFile> opened = FontFile::open(stream, nullptr);
    // Only successful opens are kept, so a file that failed to open is tried again on the next
    // call.
    if (opened)
        engine.keepProgramFile(key, opened);
    return opened;
}

}  // namespace

Font::Font(GP::Stream& stream, const FontDescription& description) {
    // The file is keyed by the description's name; when a file is already kept under that name,
    // the stream is left unread.
    attach(programFile(engineOf(description), description.name, stream), description);
}

Font::Font(const FontDescription& description) { loadFromResource(description); }

Font::Font(std::shared_ptr<FontFile> file, const FontDescription& description, FontFile::eOutcome* outcome) {
    attach(std::move(file), description, outcome);
}

bool Font::loadFromResource(const FontDescription& description) {
    // Refused when a cache for the current scale already exists or the id is 0.
    if (renderCache() || description.resourceId == 0)
        return false;
    FontEngine& engine = engineOf(description);
    const DETAIL::FontFileKey key = static_cast<std::uint32_t>(description.resourceId);
    std::shared_ptr<FontFile> file = engine.programFile(key);
    if (!file) {
        HINSTANCE module = nullptr;
        GP::moduleHandle(module);
        GP::ResourceStream stream;
        if (!stream.open(module, description.resourceId, "TTFd"))
            return false;
        stream.setByteOrder(GP::Stream::NativeByteOrder);
        file = programFile(engine, key, stream);
    }
    return attach(std::move(file), description);
}

bool Font::attach(std::shared_ptr<FontFile> file, const FontDescription& description, FontFile::eOutcome* outcome) {
    // The fields are set before the null check, so a failed attach still records size and style.
    m_file = std::move(file);
    m_size = description.size;
    m_underline = (description.styleFlags & FontDescription::Underline) != 0;
    m_hinting = (description.styleFlags & FontDescription::Hinting) != 0;
    if (!m_file) {
        if (outcome)
            *outcome = FontFile::NotAFont;
        return false;
    }
    // The first cache is stored under scale 1.0 at the description's size.
    return addRenderCache(1.0f, m_file->renderCache(m_size, m_hinting, outcome));
}

bool Font::addRenderCache(float scale, std::shared_ptr<DETAIL::FTRenderCache> cache) {
    if (!cache)
        return false;
    // Replaces any cache already at that scale; a null cache is never stored.
    m_renderCaches[scale] = std::move(cache);
    return true;
}

std::shared_ptr<DETAIL::FTRenderCache> Font::renderCache() const {
    const auto found = m_renderCaches.find(m_scale);
    return found == m_renderCaches.end() ? nullptr : found->second;
}

DETAIL::FTRenderCache* Font::ownCache() const {
    const auto found = m_renderCaches.find(m_scale);
    return found == m_renderCaches.end() ? nullptr : found->second.get();
}

DETAIL::FTRenderCache* Font::lineCache() const {
    DETAIL::FTRenderCache* own = ownCache();
    // Only one level: the fallback's own cache, not its fallback's.
    return own || !m_fallback ? own : m_fallback->ownCache();
}

void Font::setFallback(std::unique_ptr<Font> fallback) {
    m_fallback = std::move(fallback);
    if (m_fallback)
        m_fallback->setScale(m_scale);
}

const DETAIL::FTRenderCache::Glyph* Font::glyphOf(std::uint32_t codePoint) const {
    DETAIL::FTRenderCache* own = ownCache();
    // No cache counts as a refusal, so the fallback is asked.
    bool refused = own == nullptr;
    if (own)
        if (const auto* glyph = own->getGlyph(codePoint, &refused))
            return glyph;
    // A glyph the cache did not refuse but could not give is reported missing without asking the
    // fallback.
    if (!refused)
        return nullptr;
    if (m_fallback)
        return m_fallback->glyphOf(codePoint);
    // Without a fallback a refusal is the font's own '?', when it has one.
    return own && codePoint != '?' ? own->getGlyph('?') : nullptr;
}

void Font::setScale(float scale) {
    // The fallback follows even when this font's scale is unchanged.
    if (m_fallback)
        m_fallback->setScale(scale);
    if (scale == m_scale)
        return;
    m_scale = scale;
    if (m_renderCaches.count(scale))
        return;
    // The pixel size is rounded: size 13 at scale 1.5 gives 20.
    const auto size = static_cast<std::int32_t>(std::lroundf(static_cast<float>(m_size) * scale));
    if (m_file)
        addRenderCache(scale, m_file->renderCache(size, m_hinting));
}

std::int32_t Font::lineHeight() const {
    const DETAIL::FTRenderCache* cache = lineCache();
    return cache ? cache->lineHeight() : 10;
}

std::int32_t Font::advance(std::uint32_t codePoint) const {
    const auto* glyph = glyphOf(codePoint);
    return glyph ? glyph->advancePixels() : 0;
}

std::int32_t Font::textWidth(const char* text, int byteLength) const {
    Utf8CharacterIterator it(text, byteLength < 0 || !text ? nullptr : text + byteLength);
    std::int32_t width = 0;
    // Stops at the first newline, so only the first line is measured.
    while (it.next() && it.codePoints[0] != '\n')
        width += advance(it.codePoints[0]);
    return width;
}

std::int32_t Font::maxLineWidth(const std::string& text) const {
    std::int32_t widest = 0;
    std::size_t start = 0;
    // Every newline starts a line, so "ab\n" measures "ab" and then the empty remainder.
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        widest = std::max(widest, textWidth(text.data() + start, static_cast<int>(length)));
        if (end == std::string::npos)
            return widest;
        start = end + 1;
    }
}

std::int32_t Font::fitLength(const char* text, int maxWidth, int mode) const {
    if (maxWidth < 1 || !text)
        return 0;
    Utf8CharacterIterator it(text, nullptr);
    std::int32_t width = 0;
    const char* kept = text;
    while (it.next() && it.codePoints[0] != '\n') {
        const std::int32_t with = width + advance(it.codePoints[0]);
        if (with > maxWidth) {
            // FitOverflow keeps the crossing character, FitNearest keeps it when overshooting is
            // smaller than falling short, and any other mode drops it. With width 10, 8 so far and
            // a next advance of 3, it is over by 1 against under by 2, so FitNearest keeps it. The
            // result counts bytes.
            const bool keep = mode == FitOverflow || (mode == FitNearest && with - maxWidth < maxWidth - width);
            return static_cast<std::int32_t>((keep ? it.cursor : kept) - text);
        }
        width = with;
        kept = it.cursor;
    }
    return static_cast<std::int32_t>(kept - text);
}

std::int32_t Font::alignmentOffset(const char* text, int flags, int boxWidth) const {
    if (flags & TextAlignment::Left)
        return 0;
    Utf8CharacterIterator it(text, nullptr);
    std::int32_t sum = 0;
    while (it.next() && it.codePoints[0] != '\n') {
        // Stops early once the text fills the box; such text gets no offset.
        if (sum >= boxWidth)
            return 0;
        sum += advance(it.codePoints[0]);
    }
    if (sum >= boxWidth)
        return 0;
    // Centring rounds up: box 10 and text 5 give 3.
    return (flags & TextAlignment::Right) ? boxWidth - sum : (boxWidth - sum + 1) / 2;
}

std::string& TextShortener::shorten(std::string& out, const char* text, std::size_t length, const Font* font,
                                    int maxWidth) const {
    // Adapts the font's measuring to the general shortener; FitInside keeps each cut no wider than
    // the width.
    return GP::TextShortener::shorten(
        out, text, length, maxWidth, [font](const char* t) { return font->textWidth(t, -1); },
        [font](const char* t, std::int32_t width) { return font->fitLength(t, width, Font::FitInside); });
}

}  // namespace VM::UIA
