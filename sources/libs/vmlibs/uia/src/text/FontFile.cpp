#include "vm/uia/FontFile.h"

#include "vm/gp/IStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <new>

namespace VM::UIA {

namespace {

// Whether a face's bounding box fits its em square closely enough for text.
bool faceBoxAllowed(const FT_FaceRec& face) {
    if (!FT_IS_SCALABLE(&face))
        return true;
    const std::int64_t limit = std::int64_t{InputBudget::kFaceBoxPerEm} * face.units_per_EM;
    return face.units_per_EM > 0 && std::int64_t{face.bbox.xMax} - face.bbox.xMin <= limit &&
           std::int64_t{face.bbox.yMax} - face.bbox.yMin <= limit;
}

// The size of what the stream holds; -1 when it cannot be told.
std::int64_t storedSize(GP::IStorage& storage) {
    storage.seek64(0, GP::IStorage::FromEnd);
    const std::int64_t size = storage.tell64();
    storage.seek64(0, GP::IStorage::FromStart);
    return size;
}

// A render cache and its place among the file's, beside what FreeType holds for its size.
constexpr std::uint64_t kRenderCacheBytes = sizeof(DETAIL::FTRenderCache) + 128;

FontFile::eOutcome outcomeOf(FT_Error error) {
    return FT_ERROR_BASE(error) == FT_Err_Out_Of_Memory ? FontFile::OverMemory : FontFile::NotAFont;
}

// Null, with the reason given back.
std::nullptr_t because(FontFile::eOutcome why, FontFile::eOutcome* outcome) {
    if (outcome)
        *outcome = why;
    return nullptr;
}

}  // namespace

FontFile::FontFile(DETAIL::FreeTypeLibrary library, DETAIL::FontBytes bytes, MemoryCharge bytesCharge,
                   FT_FaceRec_* face, std::shared_ptr<InputMeter> meter)
    : m_library(std::move(library)), m_bytes(std::move(bytes)), m_bytesCharge(std::move(bytesCharge)), m_face(face),
      m_meter(std::move(meter)) {}

// The render caches hold the file, so their sizes are gone before the face.
FontFile::~FontFile() { FT_Done_Face(m_face); }

std::shared_ptr<FontFile> FontFile::open(GP::Stream& stream, std::shared_ptr<InputMeter> meter, eOutcome* outcome) {
    GP::IStorage* storage = stream.storage();
    const std::int64_t size = storage ? storedSize(*storage) : -1;
    // A file above the limit is refused before anything of its size is read.
    if (size < 0 || static_cast<std::uint64_t>(size) > InputBudget::kFontFileBytes)
        return because(NotAFont, outcome);
    const auto bytes = static_cast<std::uint64_t>(size);
    if (meter && !meter->chargeWork(InputBudget::kFontFileWork + bytes * InputBudget::kFontFileByteWork))
        return because(OverWork, outcome);
    MemoryCharge bytesCharge(meter, bytes);
    if (!bytesCharge)
        return because(OverMemory, outcome);
    std::shared_ptr<std::vector<std::uint8_t>> read;
    try {
        read = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return because(OverMemory, outcome);
    }
    if (storage->read(read->data(), read->size()) != read->size())
        return because(NotAFont, outcome);

    DETAIL::FreeTypeLibrary library = FontEngine::instance().library(meter);
    if (!library)
        return because(meter ? OverMemory : NotAFont, outcome);
    FT_Face face = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(library.get(), read->data(), static_cast<FT_Long>(read->size()), 0, &face);
    if (error != 0)
        return because(outcomeOf(error), outcome);
    // A face whose every glyph would be refused is no face: the caller falls back to its default.
    if (!faceBoxAllowed(*face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        return because(NotAFont, outcome);
    }
    if (outcome)
        *outcome = Made;
    return std::shared_ptr<FontFile>(
        new FontFile(std::move(library), std::move(read), std::move(bytesCharge), face, std::move(meter)));
}

std::shared_ptr<DETAIL::FTRenderCache> FontFile::renderCache(std::int32_t size, bool hinting, eOutcome* outcome) {
    if (size < 0 || size > FontEngine::kMaxPixelSize)
        return because(BadSize, outcome);
    // A skin's own instructions never run: its glyphs load unhinted, so both
    // hintings are one cache.
    const tCacheKey key{size, hinting && !m_meter};
    const auto existing = m_caches.find(key);
    if (existing != m_caches.end()) {
        if (auto cache = existing->second.lock()) {
            if (outcome)
                *outcome = Made;
            return cache;
        }
        m_caches.erase(existing);
    }
    if (m_meter && !m_meter->chargeWork(InputBudget::kFontSizeWork))
        return because(OverWork, outcome);
    MemoryCharge charge(m_meter, kRenderCacheBytes);
    if (!charge)
        return because(OverMemory, outcome);
    FT_Size made = nullptr;
    if (const FT_Error error = FT_New_Size(m_face, &made); error != 0)
        return because(outcomeOf(error), outcome);
    FT_Activate_Size(made);
    if (const FT_Error error = FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(size)); error != 0) {
        FT_Done_Size(made);
        return because(outcomeOf(error), outcome);
    }
    auto cache = std::make_shared<DETAIL::FTRenderCache>(shared_from_this(), made, key, std::move(charge));
    m_caches[key] = cache;
    if (outcome)
        *outcome = Made;
    return cache;
}

}  // namespace VM::UIA
