#pragma once
// The process-wide font engine: every font file once, and one render cache
// (a FreeType face at one pixel size with its glyph bitmaps) per file, size
// and hinting, shared by all Fonts that use it.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace VM::UIA {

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

    // Takes ownership of the face; the library and bytes stay alive as long as it does.
    FTRenderCache(FreeTypeLibrary library, FontBytes bytes, FT_FaceRec_* face, const Key& key);
    ~FTRenderCache();
    FTRenderCache(const FTRenderCache&) = delete;
    FTRenderCache& operator=(const FTRenderCache&) = delete;

    // The glyph of a code point; one the font lacks is '?'; null when even that fails.
    const Glyph* getGlyph(std::uint32_t codePoint);

    const Key& key() const { return m_key; }
    std::int32_t lineHeight() const { return m_lineHeight; }
    std::int32_t ascent() const { return m_ascent; }
    std::int32_t underlinePosition() const { return m_underlinePosition; }
    std::int32_t underlineThickness() const { return m_underlineThickness; }

private:
    bool render(std::uint32_t codePoint, Glyph& glyph);

    FreeTypeLibrary m_library;
    FontBytes m_bytes;
    FT_FaceRec_* m_face;
    Key m_key;
    std::int32_t m_lineHeight = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_underlinePosition = 0;
    std::int32_t m_underlineThickness = 0;
    std::unordered_map<std::uint32_t, Glyph> m_glyphs;
};

struct FTFontFile {
    FontBytes bytes;
    std::unordered_map<FTRenderCache::Key, std::weak_ptr<FTRenderCache>, FTRenderCache::KeyHash> caches;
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

    // The render cache for a file and key. A file is registered by the first
    // call that brings its bytes; later bytes for a known key are dropped.
    // Null for a size below 0 or above kMaxPixelSize.
    std::shared_ptr<DETAIL::FTRenderCache> getRenderCache(const DETAIL::FontFileKey& file,
                                                          const DETAIL::FTRenderCache::Key& key,
                                                          const std::vector<std::uint8_t>* bytes);

private:
    FontEngine();

    DETAIL::FreeTypeLibrary m_library;
    std::unordered_map<DETAIL::FontFileKey, DETAIL::FTFontFile> m_files;
};

}  // namespace VM::UIA
