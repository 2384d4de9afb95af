#pragma once
// The process-wide font engine: the program's own font files, each once, and
// the FreeType libraries they and a skin's files live in; and the render cache
// (one pixel size of a file's face with its glyph bitmaps) per file, size and
// hinting, shared by all Fonts that use it.

#include "vm/uia/InputMeter.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct FT_SizeRec_;

namespace VM::UIA {

class FontFile;

namespace DETAIL {

// A resource id or a file name.
using FontFileKey = std::variant<std::uint32_t, std::string>;
using FontBytes = std::shared_ptr<const std::vector<std::uint8_t>>;
using FreeTypeLibrary = std::shared_ptr<FT_LibraryRec_>;

class FTRenderCache {
public:
    struct Key {
        std::int32_t size = 0;
        bool hinting = false;
        bool operator==(const Key& other) const { return size == other.size && hinting == other.hinting; }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::int32_t>()(k.size * 2 + (k.hinting ? 1 : 0));
        }
    };
    struct Glyph {
        std::int32_t advance = 0;  // 26.6 fixed point
        std::int32_t bitmapTop = 0;
        std::int32_t bitmapLeft = 0;
        std::int32_t width = 0;
        std::int32_t rows = 0;
        std::int32_t pitch = 0;
        std::vector<std::uint8_t> coverage;  // rows * pitch bytes of 8-bit grey

        // The advance rounded to whole pixels.
        std::int32_t advancePixels() const { return static_cast<std::int32_t>(std::rint(advance / 64.0)); }
    };

    // Takes ownership of the size, made of the file's face; the file stays
    // alive as long as this does. The charge holds this cache's own memory.
    FTRenderCache(std::shared_ptr<FontFile> file, FT_SizeRec_* size, const Key& key, MemoryCharge charge);
    ~FTRenderCache();
    FTRenderCache(const FTRenderCache&) = delete;
    FTRenderCache& operator=(const FTRenderCache&) = delete;

    // The glyph of a code point; one the font lacks is its '?'. Null when the
    // glyph, or the '?' standing in for it, is missing or refused (a skin's
    // budget or bounds, a glyph far too large): refused says which, so that
    // a refusal can be drawn from another font. Code points that share a
    // glyph share its one load.
    const Glyph* getGlyph(std::uint32_t codePoint, bool* refused = nullptr);

    const Key& key() const { return m_key; }
    std::int32_t lineHeight() const { return m_lineHeight; }
    std::int32_t ascent() const { return m_ascent; }
    std::int32_t underlinePosition() const { return m_underlinePosition; }
    std::int32_t underlineThickness() const { return m_underlineThickness; }

private:
    // What a skin's glyph holds in all, its composite parts read first.
    struct Tree {
        std::uint64_t points = 0;
        std::uint64_t contours = 0;
        std::uint64_t parts = 0;
    };

    // The glyph of a character; none when the meter refuses its look-up.
    std::optional<std::uint32_t> glyphIndex(std::uint32_t codePoint);
    bool render(std::uint32_t index, Glyph& glyph);
    bool measureTree(std::uint32_t root, Tree& tree);
    // Counts work or memory against the file's meter, if it has one.
    bool chargeWork(std::uint64_t units) const;
    bool chargeMemory(std::uint64_t bytes);

    std::shared_ptr<FontFile> m_file;
    FT_SizeRec_* m_size;
    Key m_key;
    MemoryCharge m_charge;
    std::uint64_t m_glyphBytes = 0;  // charged for the glyphs and stand-ins kept
    std::int32_t m_lineHeight = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_underlinePosition = 0;
    std::int32_t m_underlineThickness = 0;
    std::unordered_map<std::uint32_t, std::uint32_t> m_indices;  // code point to glyph index
    std::unordered_map<std::uint32_t, Glyph> m_glyphs;           // by glyph index
    // Glyph indices refused, not loaded again.
    std::unordered_set<std::uint32_t> m_standIns;
};

}  // namespace DETAIL

class FontEngine {
public:
    static FontEngine& instance();
    ~FontEngine();
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    // Pixel sizes above this get no render cache: a style sheet could
    // otherwise ask FreeType for glyph bitmaps of hundreds of megabytes.
    static constexpr std::int32_t kMaxPixelSize = 512;

    // The program's own file under a key, or null; kept once opened, for the
    // process: the first stream for a key is read, later ones are not.
    std::shared_ptr<FontFile> programFile(const DETAIL::FontFileKey& key) const;
    void keepProgramFile(const DETAIL::FontFileKey& key, std::shared_ptr<FontFile> file);

    // The library that faces of a meter's files live in, charged to it (one
    // per meter while any of its files lives), or the program's own without a
    // meter. Null when it cannot be made.
    DETAIL::FreeTypeLibrary library(const std::shared_ptr<InputMeter>& meter);

private:
    FontEngine();

    DETAIL::FreeTypeLibrary m_library;
    std::unordered_map<DETAIL::FontFileKey, std::shared_ptr<FontFile>> m_files;
    std::vector<std::pair<std::weak_ptr<InputMeter>, std::weak_ptr<FT_LibraryRec_>>> m_meteredLibraries;
};

}  // namespace VM::UIA
