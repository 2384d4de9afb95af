#pragma once
// A TrueType font at one pixel size, measured and drawn in device pixels.

#include "vm/gp/Geometry.h"
#include "vm/gp/TextShortener.h"
#include "vm/uia/FontEngine.h"
#include "vm/uia/FontFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace VM::GP {
class Stream;
}

namespace VM::UIA {

class Picture;

// Alignment flags of text drawing and measuring; no horizontal flag centres
// horizontally, no vertical flag centres vertically.
struct TextAlignment {
    static constexpr std::int32_t Right = 0x1;
    static constexpr std::int32_t Bottom = 0x10;
    static constexpr std::int32_t Top = 0x100;
    static constexpr std::int32_t Left = 0x1000;
};

struct FontDescription {
    static constexpr std::int32_t Bold = 0x1;
    static constexpr std::int32_t Italic = 0x2;
    static constexpr std::int32_t Underline = 0x4;
    static constexpr std::int32_t FamilyName = 0x8;
    static constexpr std::int32_t Hinting = 0x10;

    std::string name;             // the file's key when resourceId is 0
    std::int32_t resourceId = 0;  // a "TTFd" module resource; 0 = none
    std::int32_t size = 0;        // pixel size at scale 1
    std::int32_t styleFlags = 0;
    FontEngine* engine = nullptr;  // null: FontEngine::instance()
};

class Font {
public:
    // fitLength modes for the character that overshoots.
    static constexpr std::int32_t FitNearest = 0;
    static constexpr std::int32_t FitInside = 1;
    static constexpr std::int32_t FitOverflow = 2;

    // The whole stream is one of the program's font files, kept by the engine
    // under the description's name: read only when the engine lacks it.
    Font(GP::Stream& stream, const FontDescription& description);
    // The "TTFd" resource of the program's module with the description's id.
    explicit Font(const FontDescription& description);
    // A size of a file already opened (a skin's is charged to its meter);
    // outcome says why no render cache was made.
    Font(std::shared_ptr<FontFile> file, const FontDescription& description, FontFile::eOutcome* outcome = nullptr);

    // Draws what this font's own glyphs cannot (refused, or no render cache
    // at a scale), at this font's size and scale: the toolkit gives a skin's
    // font the program's own. Without one a refused glyph is '?'.
    void setFallback(std::unique_ptr<Font> fallback);

    bool loadFromResource(const FontDescription& description);
    bool addRenderCache(float scale, std::shared_ptr<DETAIL::FTRenderCache> cache);
    // The cache of exactly the current scale, or null.
    std::shared_ptr<DETAIL::FTRenderCache> renderCache() const;
    void setScale(float scale);
    float scale() const { return m_scale; }

    std::int32_t lineHeight() const;
    std::int32_t advance(std::uint32_t codePoint) const;
    // byteLength -1: up to the NUL. Stops at '\n'.
    std::int32_t textWidth(const char* text, int byteLength) const;
    std::int32_t maxLineWidth(const std::string& text) const;
    // Bytes of the beginning that fit in maxWidth (see the Fit* modes).
    std::int32_t fitLength(const char* text, int maxWidth, int mode) const;
    std::int32_t alignmentOffset(const char* text, int flags, int boxWidth) const;
    // byteLength -1: up to the NUL. Lines break at '\n'.
    void drawText(Picture& picture, const GP::Rect& box, const char* text, int byteLength, std::uint32_t colour,
                  int flags, int lineSpacing) const;

private:
    // The cache of the current scale, or null.
    DETAIL::FTRenderCache* ownCache() const;
    // What lines are measured with: this font's own cache, else the fallback's.
    DETAIL::FTRenderCache* lineCache() const;
    // A code point's glyph from this font, or from the fallback where refused.
    const DETAIL::FTRenderCache::Glyph* glyphOf(std::uint32_t codePoint) const;
    void drawGlyph(Picture& picture, int penX, int baseline, const DETAIL::FTRenderCache::Glyph& glyph,
                   std::uint32_t colour, const DETAIL::FTRenderCache& cache) const;
    bool attach(std::shared_ptr<FontFile> file, const FontDescription& description,
                FontFile::eOutcome* outcome = nullptr);

    std::shared_ptr<FontFile> m_file;
    std::map<float, std::shared_ptr<DETAIL::FTRenderCache>> m_renderCaches;
    std::unique_ptr<Font> m_fallback;
    std::int32_t m_size = 0;
    float m_scale = 1.0f;
    bool m_underline = false;
    bool m_hinting = false;
};

// The runtime's text shortener, measuring with a Font.
class TextShortener : public GP::TextShortener {
public:
    using GP::TextShortener::TextShortener;

    std::string& shorten(std::string& out, const char* text, std::size_t length, const Font* font, int maxWidth) const;
};

}  // namespace VM::UIA
