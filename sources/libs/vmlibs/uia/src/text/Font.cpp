#include "vm/uia/Font.h"

#include "vm/gp/IStorage.h"
#include "vm/gp/Module.h"
#include "vm/gp/ResourceStream.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/Utf8CharacterIterator.h"

#include <cmath>
#include <new>

namespace VM::UIA {

namespace {

bool readWhole(GP::Stream& stream, std::vector<std::uint8_t>& bytes) {
    GP::IStorage* storage = stream.storage();
    if (!storage)
        return false;
    storage->seek64(0, GP::IStorage::FromEnd);
    const std::int64_t size = storage->tell64();
    storage->seek64(0, GP::IStorage::FromStart);
    // A file above the limit is refused before anything of its size is read.
    if (size < 0 || static_cast<std::uint64_t>(size) > InputBudget::kFontFileBytes)
        return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return storage->read(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace

Font::Font(GP::Stream& stream, const FontDescription& description) {
    std::vector<std::uint8_t> bytes;
    if (readWhole(stream, bytes))
        attachFontData(description, bytes);
}

Font::Font(const FontDescription& description) { loadFromResource(description); }

bool Font::loadFromResource(const FontDescription& description) {
    if (renderCache() || description.resourceId == 0)
        return false;
    HINSTANCE module = nullptr;
    GP::moduleHandle(module);
    GP::ResourceStream stream;
    if (!stream.open(module, description.resourceId, "TTFd"))
        return false;
    stream.setByteOrder(GP::Stream::NativeByteOrder);
    std::vector<std::uint8_t> bytes;
    if (!readWhole(stream, bytes))
        return false;
    return attachFontData(description, bytes);
}

DETAIL::FontFileKey Font::fileKey() const {
    if (m_resourceId != 0)
        return static_cast<std::uint32_t>(m_resourceId);
    return m_name;
}

bool Font::attachFontData(const FontDescription& description, const std::vector<std::uint8_t>& bytes) {
    m_engine = description.engine;
    m_resourceId = description.resourceId;
    m_name = description.name;
    m_size = description.size;
    m_underline = (description.styleFlags & FontDescription::Underline) != 0;
    m_hinting = (description.styleFlags & FontDescription::Hinting) != 0;
    auto cache = engine().getRenderCache(fileKey(), {m_size, m_hinting}, &bytes);
    return addRenderCache(1.0f, std::move(cache));
}

bool Font::addRenderCache(float scale, std::shared_ptr<DETAIL::FTRenderCache> cache) {
    if (!cache)
        return false;
    m_renderCaches[scale] = std::move(cache);
    return true;
}

std::shared_ptr<DETAIL::FTRenderCache> Font::renderCache() const {
    const auto found = m_renderCaches.find(m_scale);
    return found == m_renderCaches.end() ? nullptr : found->second;
}

void Font::setScale(float scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    if (m_renderCaches.count(scale))
        return;
    const auto size = static_cast<std::int32_t>(std::lroundf(static_cast<float>(m_size) * scale));
    addRenderCache(scale, engine().getRenderCache(fileKey(), {size, m_hinting}, nullptr));
}

std::int32_t Font::lineHeight() const {
    const auto cache = renderCache();
    return cache ? cache->lineHeight() : 10;
}

std::int32_t Font::advance(std::uint32_t codePoint) const {
    const auto cache = renderCache();
    const auto* glyph = cache ? cache->getGlyph(codePoint) : nullptr;
    return glyph ? glyph->advancePixels() : 0;
}

std::int32_t Font::textWidth(const char* text, int byteLength) const {
    Utf8CharacterIterator it(text, byteLength < 0 || !text ? nullptr : text + byteLength);
    std::int32_t width = 0;
    while (it.next() && it.codePoints[0] != '\n')
        width += advance(it.codePoints[0]);
    return width;
}

std::int32_t Font::maxLineWidth(const std::string& text) const {
    std::int32_t widest = 0;
    std::size_t start = 0;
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
        if (sum >= boxWidth)
            return 0;
        sum += advance(it.codePoints[0]);
    }
    if (sum >= boxWidth)
        return 0;
    return (flags & TextAlignment::Right) ? boxWidth - sum : (boxWidth - sum + 1) / 2;
}

std::string& TextShortener::shorten(std::string& out, const char* text, std::size_t length, const Font* font,
                                    int maxWidth) const {
    return GP::TextShortener::shorten(
        out, text, length, maxWidth, [font](const char* t) { return font->textWidth(t, -1); },
        [font](const char* t, std::int32_t width) { return font->fitLength(t, width, Font::FitInside); });
}

}  // namespace VM::UIA
