#include "vm/uia/FontEngine.h"

#include "text/GlyphCoverage.h"
#include "text/MeteredFreeType.h"
#include "text/RasterWork.h"
#include "vm/uia/FontFile.h"
#include "vm/uia/InputBudget.h"

#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <optional>
#include <cmath>

namespace VM::UIA {

namespace DETAIL {

namespace {

// The longest side a glyph's bitmap may have at a pixel size.
std::int64_t maxGlyphSide(std::int32_t pixelSize) {
    return std::int64_t{InputBudget::kGlyphSidePerPixelSize} * std::max(pixelSize, 1) + InputBudget::kGlyphSideSlack;
}

// Whether a loaded, not yet rendered glyph makes a bitmap that fits the pixel
// size; the bitmap's pixels when it does.
bool glyphSizeAllowed(const FT_GlyphSlotRec& slot, std::int32_t pixelSize, std::uint64_t& pixels) {
    const std::int64_t limit = maxGlyphSide(pixelSize);
    std::int64_t width = 0, height = 0;
    if (slot.format == FT_GLYPH_FORMAT_BITMAP) {
        width = slot.bitmap.width;
        height = slot.bitmap.rows;
    } else if (slot.format == FT_GLYPH_FORMAT_OUTLINE) {
        // The control box holds the outline; 26.6 fixed point, rounded out to pixels as the bitmap is.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot.outline, &box);
        width = ((std::int64_t{box.xMax} + 63) >> 6) - (std::int64_t{box.xMin} >> 6);
        height = ((std::int64_t{box.yMax} + 63) >> 6) - (std::int64_t{box.yMin} >> 6);
    } else {
        return false;
    }
    if (width > limit || height > limit)
        return false;
    pixels = static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0) * std::max<std::int64_t>(height, 0));
    return true;
}

// A glyph kept, a glyph drawn as '?', or a code point's glyph index: its record and place in the map.
constexpr std::uint64_t kGlyphRecordBytes = sizeof(FTRenderCache::Glyph) + 64;

// A skin's glyph is its outline alone: no hinting of any kind (FreeType's
// own instructions or its auto-hinter) and no embedded bitmap, which may be
// a compound of compounds.
constexpr FT_Int32 kSkinLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT | FT_LOAD_NO_BITMAP;

// What FreeType may take to load points, contours and composite parts.
std::uint64_t loadBytes(std::uint64_t points, std::uint64_t contours, std::uint64_t parts) {
    return InputBudget::kFontLoadBytes + points * InputBudget::kFontPointBytes +
           contours * InputBudget::kFontContourBytes + parts * InputBudget::kFontComponentBytes;
}

// Big-endian fields of a table, read in place; false past its end.
bool readTable(FT_Face face, FT_ULong tag, FT_ULong offset, std::uint8_t* bytes, FT_ULong length) {
    FT_ULong read = length;
    return FT_Load_Sfnt_Table(face, tag, static_cast<FT_Long>(offset), bytes, &read) == 0 && read == length;
}

std::uint32_t bigEndian(const std::uint8_t* bytes, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// What loading one part alone (its own outline, or a composite's list) may
// take, from the part's own header, read before the load: a simple glyph holds
// its last contour's end plus one points, a composite at most a part for each
// 6 bytes of its record. Never from the maxima 'maxp' declares, which bind
// nothing FreeType does; what cannot be read is taken at FreeType's ceiling.
std::uint64_t partBytes(FT_Face face, std::uint32_t index) {
    const std::uint64_t ceiling = loadBytes(0xFFFF, 0xFFFF, 0xFFFF);
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    FT_ULong glyf = 0;
    if (!head || FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyf) != 0)
        return ceiling;
    // Where the part starts and where the next starts, in 'loca' of short or long offsets.
    const int entry = head->Index_To_Loc_Format != 0 ? 4 : 2;
    std::uint8_t location[8];
    if (!readTable(face, TTAG_loca, FT_ULong{index} * entry, location, 2 * entry))
        return ceiling;
    const std::uint64_t scale = entry == 2 ? 2 : 1;
    const std::uint64_t start = bigEndian(location, entry) * scale, end = bigEndian(location + entry, entry) * scale;
    if (start >= glyf || start == end)
        return loadBytes(0, 0, 0);
    // FreeType reads a part whose end is wrong to the end of the table.
    const std::uint64_t length = (end > start && end <= glyf ? end : glyf) - start;
    std::uint8_t header[2];
    if (length < 10 || !readTable(face, TTAG_glyf, static_cast<FT_ULong>(start), header, 2))
        return loadBytes(0, 0, 0);
    const auto contours = static_cast<std::int16_t>(bigEndian(header, 2));
    if (contours < 0)
        return loadBytes(0, 0, std::min<std::uint64_t>((length - 10) / 6, 0xFFFF));
    if (contours == 0)
        return loadBytes(0, 0, 0);
    std::uint8_t lastEnd[2];
    if (!readTable(face, TTAG_glyf, static_cast<FT_ULong>(start + 10 + 2 * (contours - 1)), lastEnd, 2))
        return ceiling;
    return loadBytes(std::uint64_t{bigEndian(lastEnd, 2)} + 1, static_cast<std::uint64_t>(contours), 0);
}

}  // namespace

FTRenderCache::FTRenderCache(std::shared_ptr<FontFile> file, FT_SizeRec_* size, const Key& key, MemoryCharge charge)
    : m_file(std::move(file)), m_size(size), m_key(key), m_charge(std::move(charge)), m_glyphs(8) {
    const FT_Face face = m_file->face();
    const double pixels = key.size;
    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 1;
    const FT_BBox& box = face->bbox;
    m_ascent = static_cast<std::int32_t>(std::lround(pixels * box.yMax / unitsPerEm));
    m_underlinePosition = static_cast<std::int32_t>(std::lround(pixels * face->underline_position / unitsPerEm));
    m_underlineThickness = static_cast<std::int32_t>(std::ceil(pixels * face->underline_thickness / unitsPerEm));
    m_lineHeight = static_cast<std::int32_t>(std::lround(pixels * (box.yMax - box.yMin) / unitsPerEm));
    if (m_ascent - m_underlinePosition >= m_lineHeight)
        m_lineHeight += 1;
}

FTRenderCache::~FTRenderCache() {
    FT_Done_Size(m_size);
    if (m_file->meter())
        m_file->meter()->releaseMemory(m_glyphBytes);
}

bool FTRenderCache::chargeWork(std::uint64_t units) const {
    return !m_file->meter() || m_file->meter()->chargeWork(units);
}

bool FTRenderCache::chargeMemory(std::uint64_t bytes) {
    if (m_file->meter() && !m_file->meter()->chargeMemory(bytes))
        return false;
    m_glyphBytes += bytes;
    return true;
}

bool FTRenderCache::measureTree(std::uint32_t root, Tree& tree) {
    const FT_Face face = m_file->face();
    InputMeter* meter = m_file->meter().get();
    struct Part {
        std::uint32_t index;
        int depth;
    };
    // Depth first; never more than the parts allowed are pending.
    std::vector<Part> pending{{root, 0}};
    while (!pending.empty()) {
        const Part part = pending.back();
        pending.pop_back();
        if (part.depth > 0 && !chargeWork(InputBudget::kFontComponentWork))
            return false;
        if (!roomForCall(meter, partBytes(face, part.index)) ||
            FT_Load_Glyph(face, part.index, kSkinLoadFlags | FT_LOAD_NO_RECURSE | FT_LOAD_NO_SCALE) != 0)
            return false;
        // What the part's load read is charged at once, so that the walk
        // stops as soon as the work is spent.
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            const auto points = static_cast<std::uint64_t>(std::max<int>(slot->outline.n_points, 0));
            tree.points += points;
            tree.contours += static_cast<std::uint64_t>(std::max<int>(slot->outline.n_contours, 0));
            if (!chargeWork(points * InputBudget::kFontGlyphPointWork))
                return false;
            continue;
        }
        if (slot->format != FT_GLYPH_FORMAT_COMPOSITE ||
            !chargeWork(std::uint64_t{slot->num_subglyphs} * InputBudget::kFontComponentListedWork) ||
            part.depth >= InputBudget::kFontComponentDepth ||
            tree.parts + slot->num_subglyphs > InputBudget::kFontComponents)
            return false;
        tree.parts += slot->num_subglyphs;
        for (FT_UInt i = 0; i < slot->num_subglyphs; ++i) {
            FT_Int index = 0;
            FT_UInt flags = 0;
            FT_Int x = 0, y = 0;
            FT_Matrix transform;
            if (FT_Get_SubGlyph_Info(slot, i, &index, &flags, &x, &y, &transform) != 0 || index < 0)
                return false;
            pending.push_back({static_cast<std::uint32_t>(index), part.depth + 1});
        }
    }
    return true;
}

bool FTRenderCache::render(std::uint32_t index, Glyph& glyph) {
    const InputMeter::WorkTime time(m_file->meter().get());
    const FT_Face face = m_file->face();
    if (!chargeWork(InputBudget::kFontGlyphWork))
        return false;
    InputMeter* meter = m_file->meter().get();
    // Hinting runs the font's instructions; FontFile never asks it of a skin's font.
    FT_Int32 flags = m_key.hinting ? FT_LOAD_NO_AUTOHINT : FT_LOAD_NO_HINTING;
    if (meter) {
        // FreeType loads a composite's parts as often as its tree holds them:
        // the whole tree is known, and charged, before the glyph loads.
        Tree tree;
        if (!measureTree(index, tree) || !chargeWork(tree.points * InputBudget::kFontGlyphPointWork) ||
            !roomForCall(meter, loadBytes(tree.points, tree.contours, tree.parts)))
            return false;
        flags = kSkinLoadFlags;
    }
    // Sizes share the face: the one loaded from is made the face's own first.
    FT_Activate_Size(m_size);
    if (FT_Load_Glyph(face, index, flags) != 0)
        return false;
    const FT_GlyphSlot slot = face->glyph;
    // Measured before rendering: an outline far beyond the em square would
    // otherwise become a bitmap of gigabytes, copied and kept.
    std::uint64_t pixels = 0;
    if (!glyphSizeAllowed(*slot, m_key.size, pixels))
        return false;
    // A skin's points were charged with its tree; its outline's rendering is
    // charged on the most the rasteriser may do, and refused past a bound.
    const bool outline = slot->format == FT_GLYPH_FORMAT_OUTLINE;
    const std::uint64_t points = outline && !meter ? slot->outline.n_points : 0;
    const std::uint64_t raster = outline && meter ? rasterUnits(slot->outline) : 0;
    if (raster > InputBudget::kFontGlyphRasterWork ||
        !chargeWork(points * InputBudget::kFontGlyphPointWork + pixels * InputBudget::kFontGlyphPixelWork + raster))
        return false;
    // The bitmap with its rows padded.
    const std::uint64_t bitmapBytes = pixels + 4 * static_cast<std::uint64_t>(maxGlyphSide(m_key.size));
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && (!roomForCall(meter, InputBudget::kFontRenderBytes + bitmapBytes) ||
                                                   FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0))
        return false;
    if (!chargeMemory(kGlyphRecordBytes + std::uint64_t{slot->bitmap.width} * slot->bitmap.rows))
        return false;
    glyph.advance = static_cast<std::int32_t>(slot->advance.x);
    glyph.bitmapTop = slot->bitmap_top;
    glyph.bitmapLeft = slot->bitmap_left;
    copyCoverage(slot->bitmap, glyph);
    return true;
}

std::optional<std::uint32_t> FTRenderCache::glyphIndex(std::uint32_t codePoint) {
    const auto found = m_indices.find(codePoint);
    if (found != m_indices.end())
        return found->second;
    // Characters that share a glyph load it once, but each is looked up in the map.
    const InputMeter::WorkTime time(m_file->meter().get());
    if (!chargeWork(InputBudget::kFontCharacterWork))
        return std::nullopt;
    const std::uint32_t index = FT_Get_Char_Index(m_file->face(), codePoint);
    // Past the memory budget it is looked up again each time.
    if (chargeMemory(kGlyphRecordBytes))
        m_indices.emplace(codePoint, index);
    return index;
}

const FTRenderCache::Glyph* FTRenderCache::getGlyph(std::uint32_t codePoint, bool* refused) {
    if (refused)
        *refused = false;
    const std::optional<std::uint32_t> looked = glyphIndex(codePoint);
    if (!looked) {
        if (refused)
            *refused = true;
        return nullptr;
    }
    // Index 0 is the font's "missing glyph" shape, not the character.
    const std::uint32_t index = *looked;
    if (index == 0)
        return codePoint == '?' ? nullptr : getGlyph('?', refused);
    const auto found = m_glyphs.find(index);
    if (found != m_glyphs.end())
        return &found->second;
    if (m_standIns.count(index) == 0) {
        Glyph glyph;
        if (render(index, glyph))
            return &m_glyphs.emplace(index, std::move(glyph)).first->second;
        // Remembered, so that it is neither loaded nor charged again; past the
        // memory budget it is tried again, its work charged each time.
        if (chargeMemory(kGlyphRecordBytes))
            m_standIns.insert(index);
    }
    if (refused)
        *refused = true;
    return nullptr;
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

std::shared_ptr<FontFile> FontEngine::programFile(const DETAIL::FontFileKey& key) const {
    const auto found = m_files.find(key);
    return found == m_files.end() ? nullptr : found->second;
}

void FontEngine::keepProgramFile(const DETAIL::FontFileKey& key, std::shared_ptr<FontFile> file) {
    m_files.emplace(key, std::move(file));
}

DETAIL::FreeTypeLibrary FontEngine::library(const std::shared_ptr<InputMeter>& meter) {
    if (!meter)
        return m_library;
    for (auto held = m_meteredLibraries.begin(); held != m_meteredLibraries.end();) {
        DETAIL::FreeTypeLibrary library = held->second.lock();
        if (!library) {
            held = m_meteredLibraries.erase(held);
            continue;
        }
        if (held->first.lock() == meter)
            return library;
        ++held;
    }
    DETAIL::FreeTypeLibrary made = DETAIL::meteredFreeTypeLibrary(meter);
    if (made)
        m_meteredLibraries.emplace_back(meter, made);
    return made;
}

}  // namespace VM::UIA
