#include "vm/uia/FontFile.h"

#include "text/MeteredFreeType.h"
#include "vm/gp/IStorage.h"
#include "vm/gp/Stream.h"
#include "vm/uia/InputBudget.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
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

FontFile::eOutcome outcomeOf(FT_Error error, FontFile::eOutcome otherwise = FontFile::NotAFont) {
    return FT_ERROR_BASE(error) == FT_Err_Out_Of_Memory ? FontFile::OverMemory : otherwise;
}

std::uint32_t tagOf(const char* tag) {
    return std::uint32_t(std::uint8_t(tag[0])) << 24 | std::uint32_t(std::uint8_t(tag[1])) << 16 |
           std::uint32_t(std::uint8_t(tag[2])) << 8 | std::uint8_t(tag[3]);
}

std::uint32_t bigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return at + 4 > bytes.size() ? 0 : tagOf(reinterpret_cast<const char*>(bytes.data() + at));
}

// Where the table directory of the file's first face starts: at once for a
// TrueType font, after the header of a TrueType collection; any other
// signature (OpenType's CFF, WOFF and its compression, PostScript, bitmap
// formats) is no TrueType font and never reaches FreeType.
bool trueTypeDirectory(const std::vector<std::uint8_t>& bytes, std::size_t& directory) {
    const std::uint32_t signature = bigEndian32(bytes, 0);
    directory = 0;
    if (signature == tagOf("ttcf"))
        directory = bigEndian32(bytes, 12);
    else if (signature != 0x00010000 && signature != tagOf("true"))
        return false;
    const std::uint32_t face = bigEndian32(bytes, directory);
    return directory + 12 <= bytes.size() && (face == 0x00010000 || face == tagOf("true"));
}

// The tables its directory lists.
std::uint32_t tableCount(const std::vector<std::uint8_t>& bytes, std::size_t directory) {
    return bigEndian32(bytes, directory + 4) >> 16;
}

// The encodings its character map lists; 0 without one.
std::uint32_t characterMaps(const std::vector<std::uint8_t>& bytes, std::size_t directory) {
    const std::size_t tables = tableCount(bytes, directory);
    for (std::size_t i = 0; i < tables && directory + 12 + 16 * (i + 1) <= bytes.size(); ++i) {
        const std::size_t record = directory + 12 + 16 * i;
        if (bigEndian32(bytes, record) == tagOf("cmap"))
            return bigEndian32(bytes, bigEndian32(bytes, record + 8)) & 0xFFFF;
    }
    return 0;
}

// What FreeType may take to open the face from memory: the tables it turns
// into arrays of its own when it opens a face (the rest it reads in place),
// each at most kFontFaceBytesPerFileByte times its bytes.
std::uint64_t faceBytes(const std::vector<std::uint8_t>& bytes, std::size_t directory) {
    static const char* const converted[] = {"cmap", "name", "cvt ", "gasp", "hdmx", "kern", "CPAL"};
    const std::size_t tables = tableCount(bytes, directory);
    std::uint64_t convertedBytes = 0;
    for (std::size_t i = 0; i < tables && directory + 12 + 16 * (i + 1) <= bytes.size(); ++i) {
        const std::size_t record = directory + 12 + 16 * i;
        const std::uint32_t tag = bigEndian32(bytes, record);
        if (std::any_of(std::begin(converted), std::end(converted), [tag](const char* t) { return tagOf(t) == tag; }))
            convertedBytes += std::min<std::uint64_t>(bigEndian32(bytes, record + 12), bytes.size());
    }
    return InputBudget::kFontFaceBytes +
           std::min<std::uint64_t>(convertedBytes, bytes.size()) * InputBudget::kFontFaceBytesPerFileByte;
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
    const InputMeter::WorkTime time(meter.get());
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

    std::size_t directory = 0;
    if (meter && !trueTypeDirectory(*read, directory))
        return because(NotTrueType, outcome);
    if (meter && (tableCount(*read, directory) > InputBudget::kFontTables ||
                  characterMaps(*read, directory) > InputBudget::kFontCharacterMaps))
        return because(NotAFont, outcome);
    DETAIL::FreeTypeLibrary library = FontEngine::instance().library(meter);
    if (!library)
        return because(meter ? OverMemory : NotAFont, outcome);
    if (meter && !DETAIL::roomForCall(meter.get(), faceBytes(*read, directory)))
        return because(OverMemory, outcome);
    FT_Face face = nullptr;
    const FT_Error error =
        FT_New_Memory_Face(library.get(), read->data(), static_cast<FT_Long>(read->size()), 0, &face);
    if (error != 0)
        return because(outcomeOf(error, meter ? NotTrueType : NotAFont), outcome);
    // FreeType runs the own instructions of a face it calls tricky whatever the
    // load flags ask: no skin's face may be one.
    if (meter && FT_IS_TRICKY(face)) {
        FT_Done_Face(face);
        return because(NotTrueType, outcome);
    }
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
    const InputMeter::WorkTime time(m_meter.get());
    if (m_meter && !m_meter->chargeWork(InputBudget::kFontSizeWork))
        return because(OverWork, outcome);
    MemoryCharge charge(m_meter, kRenderCacheBytes);
    if (!charge || !DETAIL::roomForCall(m_meter.get(), InputBudget::kFontSizeBytes))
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
