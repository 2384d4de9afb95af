#include "vm/uia/FontEngine.h"

#include "text/GlyphCoverage.h"
#include "vm/uia/InputBudget.h"

#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace VM::UIA {

namespace DETAIL {

namespace {

// The longest side a glyph's bitmap may have at a pixel size.
std::int64_t maxGlyphSide(std::int32_t pixelSize) {
    return std::int64_t{InputBudget::kGlyphSidePerPixelSize} * std::max(pixelSize, 1) + InputBudget::kGlyphSideSlack;
}

// Whether a loaded, not yet rendered glyph makes a bitmap that fits the pixel size.
bool glyphSizeAllowed(const FT_GlyphSlotRec& slot, std::int32_t pixelSize) {
    const std::int64_t limit = maxGlyphSide(pixelSize);
    if (slot.format == FT_GLYPH_FORMAT_BITMAP)
        return slot.bitmap.width <= limit && slot.bitmap.rows <= limit;
    if (slot.format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    // The control box holds the outline; 26.6 fixed point, rounded out to pixels as the bitmap is.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot.outline, &box);
    const std::int64_t width = ((std::int64_t{box.xMax} + 63) >> 6) - (std::int64_t{box.xMin} >> 6);
    const std::int64_t height = ((std::int64_t{box.yMax} + 63) >> 6) - (std::int64_t{box.yMin} >> 6);
    return width <= limit && height <= limit;
}

// Whether a face's bounding box fits its em square closely enough for text.
bool faceBoxAllowed(const FT_FaceRec& face) {
    if (!FT_IS_SCALABLE(&face))
        return true;
    const std::int64_t limit = std::int64_t{InputBudget::kFaceBoxPerEm} * face.units_per_EM;
    return face.units_per_EM > 0 && std::int64_t{face.bbox.xMax} - face.bbox.xMin <= limit &&
           std::int64_t{face.bbox.yMax} - face.bbox.yMin <= limit;
}

}  // namespace

FTRenderCache::FTRenderCache(FreeTypeLibrary library, FontBytes bytes, FT_FaceRec_* face, const Key& key)
    : m_library(std::move(library)), m_bytes(std::move(bytes)), m_face(face), m_key(key), m_glyphs(8) {
    const double size = key.size;
    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 1;
    const FT_BBox& box = face->bbox;
    m_ascent = static_cast<std::int32_t>(std::lround(size * box.yMax / unitsPerEm));
    m_underlinePosition = static_cast<std::int32_t>(std::lround(size * face->underline_position / unitsPerEm));
    m_underlineThickness = static_cast<std::int32_t>(std::ceil(size * face->underline_thickness / unitsPerEm));
    m_lineHeight = static_cast<std::int32_t>(std::lround(size * (box.yMax - box.yMin) / unitsPerEm));
    if (m_ascent - m_underlinePosition >= m_lineHeight)
        m_lineHeight += 1;
}

FTRenderCache::~FTRenderCache() { FT_Done_Face(m_face); }

bool FTRenderCache::render(std::uint32_t codePoint, Glyph& glyph) {
    // Index 0 is the font's "missing glyph" shape, not the character.
    if (FT_Get_Char_Index(m_face, codePoint) == 0)
        return false;
    const FT_Int32 flags = m_key.hinting ? FT_LOAD_NO_AUTOHINT : FT_LOAD_NO_HINTING;
    if (FT_Load_Char(m_face, codePoint, flags) != 0)
        return false;
    const FT_GlyphSlot slot = m_face->glyph;
    // Measured before rendering: an outline far beyond the em square would
    // otherwise become a bitmap of gigabytes, copied and kept.
    if (!glyphSizeAllowed(*slot, m_key.size))
        return false;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    glyph.advance = static_cast<std::int32_t>(slot->advance.x);
    glyph.bitmapTop = slot->bitmap_top;
    glyph.bitmapLeft = slot->bitmap_left;
    copyCoverage(slot->bitmap, glyph);
    return true;
}

const FTRenderCache::Glyph* FTRenderCache::getGlyph(std::uint32_t codePoint) {
    const auto found = m_glyphs.find(codePoint);
    if (found != m_glyphs.end())
        return &found->second;
    Glyph glyph;
    if (!render(codePoint, glyph)) {
        if (codePoint == '?')
            return nullptr;
        const Glyph* question = getGlyph('?');
        if (!question)
            return nullptr;
        glyph = *question;
    }
    return &m_glyphs.emplace(codePoint, std::move(glyph)).first->second;
}

}  // namespace DETAIL

FontEngine& FontEngine::instance() {
    static FontEngine engine;
    return engine;
}

FontEngine::FontEngine() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0)
        m_library = DETAIL::FreeTypeLibrary(library, [](FT_Library l) { FT_Done_FreeType(l); });
}

// Render caches keep the library alive, so a Font that outlives the engine still works.
FontEngine::~FontEngine() { m_files.clear(); }

std::shared_ptr<DETAIL::FTRenderCache> FontEngine::getRenderCache(const DETAIL::FontFileKey& key,
                                                                  const DETAIL::FTRenderCache::Key& renderKey,
                                                                  const std::vector<std::uint8_t>* bytes) {
    if (!m_library)
        return nullptr;
    auto file = m_files.find(key);
    if (file == m_files.end()) {
        if (!bytes || bytes->size() > InputBudget::kFontFileBytes)
            return nullptr;
        DETAIL::FTFontFile added;
        added.bytes = std::make_shared<const std::vector<std::uint8_t>>(*bytes);
        file = m_files.emplace(key, std::move(added)).first;
    }
    if (renderKey.size < 0 || renderKey.size > kMaxPixelSize)
        return nullptr;
    auto& caches = file->second.caches;
    const auto existing = caches.find(renderKey);
    if (existing != caches.end()) {
        if (auto cache = existing->second.lock())
            return cache;
        caches.erase(existing);
    }
    const DETAIL::FontBytes& data = file->second.bytes;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(m_library.get(), data->data(), static_cast<FT_Long>(data->size()), 0, &face) != 0)
        return nullptr;
    // A face whose every glyph would be refused is no face: the caller falls back to its default.
    if (!DETAIL::faceBoxAllowed(*face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(renderKey.size)) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto cache = std::make_shared<DETAIL::FTRenderCache>(m_library, data, face, renderKey);
    caches[renderKey] = cache;
    return cache;
}

}  // namespace VM::UIA
