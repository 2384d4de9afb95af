#pragma once
// One font file: its bytes, read once, and the one FreeType face that every
// pixel size drawn from it shares (a size is an FT_Size of that face, not a
// face of its own). A skin's file comes with the skin's meter: its bytes are
// charged before they are read, FreeType's memory for it and its glyphs kept
// before they are held, its work before it is done. It is a TrueType font and
// nothing else, and its own TrueType instructions never run, whatever hinting
// the style asks for.

#include "vm/uia/FontEngine.h"
#include "vm/uia/InputMeter.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace VM::GP {
class Stream;
}

namespace VM::UIA {

class FontFile : public std::enable_shared_from_this<FontFile> {
public:
    // What became of a file or of one of its sizes.
    enum eOutcome {
        Made,
        NotAFont,     // unreadable, larger than a font file may be, or FreeType finds no usable face
        OverMemory,   // would take the skin past its memory
        OverWork,     // would take the skin past its work
        BadSize,      // a pixel size no glyph is drawn at
        NotTrueType,  // a skin's file of another format, or one FreeType would run the font's own program for
    };

    // Reads the whole stream and opens its face: the program's own file without
    // a meter, a skin's with the skin's. Null when not made, outcome says why.
    static std::shared_ptr<FontFile> open(GP::Stream& stream, std::shared_ptr<InputMeter> meter,
                                          eOutcome* outcome = nullptr);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    // The glyphs of one pixel size, shared while anything holds them; null
    // when not made, outcome says why. A skin's file ignores hinting.
    std::shared_ptr<DETAIL::FTRenderCache> renderCache(std::int32_t size, bool hinting, eOutcome* outcome = nullptr);

    // Null for the program's own files.
    const std::shared_ptr<InputMeter>& meter() const { return m_meter; }
    FT_FaceRec_* face() const { return m_face; }

private:
    using tCacheKey = DETAIL::FTRenderCache::Key;

    FontFile(DETAIL::FreeTypeLibrary library, DETAIL::FontBytes bytes, MemoryCharge bytesCharge, FT_FaceRec_* face,
             std::shared_ptr<InputMeter> meter);

    DETAIL::FreeTypeLibrary m_library;
    DETAIL::FontBytes m_bytes;
    MemoryCharge m_bytesCharge;
    FT_FaceRec_* m_face;
    std::shared_ptr<InputMeter> m_meter;
    std::unordered_map<tCacheKey, std::weak_ptr<DETAIL::FTRenderCache>, DETAIL::FTRenderCache::KeyHash> m_caches;
};

}  // namespace VM::UIA
