#pragma once
// The one raster type: 32-bit ARGB pixels (memory order B, G, R, A, straight
// alpha), rows top-down, stride width * 4, preceded by room for a Win32
// bitmap header so the block can be blitted as a packed DIB.

#include "vm/gp/Geometry.h"
#include "vm/uia/InputBudget.h"
#include "vm/uia/InputMeter.h"
#include "vm/uia/PictureProperties.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VM::GP {
class Stream;
}

namespace VM::UIA {

// What a picture may cost beyond the limits of one picture (a skin's pictures
// share one), charged before it is paid. A default budget charges nothing: the
// program's own pictures are trusted.
struct PictureBudget {
    // Charged with each pixel block (of the picture and of copies made from it),
    // the decoder's own buffers while it runs, and the decoder's work.
    std::shared_ptr<InputMeter> meter;
    // The most a decoded picture's pixels may take, checked on the size its header declares.
    std::uint64_t pixelBytes = UINT64_MAX;
};

// What refused the last decode or block of a picture: its budget's pixel bytes,
// its meter's memory or work, or a limit of one picture (its size, a JPEG's
// scans, a kind a skin's picture may not use). None after a success or any
// other failure.
enum class PictureRefusal { None, PixelBytes, Memory, Work, Limit };

class Picture : public PictureProperties {
public:
    static constexpr std::int32_t kHeaderSize = 40;
    // The decoders refuse a picture larger than this before allocating
    // anything: a few bytes of a file in a skin folder can declare any size.
    static constexpr std::uint32_t kMaxDecodedSide = 16384;
    static constexpr std::uint64_t kMaxDecodedBytes = InputBudget::kDecodedPictureBytes;
    static bool decodedSizeAllowed(std::uint64_t width, std::uint64_t height);

    Picture() = default;
    ~Picture() override;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // A new block when the size changes and grows (or force is set). False when
    // there is no block, or when the block size would not fit in 32 bits.
    virtual bool allocate(std::uint32_t width, std::uint32_t height, bool force);
    // allocate, then size, origin (0, 0) and no clip; pixels are not cleared.
    bool resize(std::uint32_t width, std::uint32_t height, bool force);

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    std::uint32_t* pixels() { return m_pixels; }
    const std::uint32_t* pixels() const { return m_pixels; }
    std::uint32_t allocatedSize() const { return m_allocatedSize; }
    // The header and the pixels after it; null without a block.
    std::uint8_t* block() { return m_block ? m_block->bytes.get() : nullptr; }

    // A picture of the same size and alpha over this one's block of pixels, which
    // both then hold (and its charge counts once), with none of its other
    // properties. Only for pictures whose pixels are never written again, as the
    // toolkit's caches hold them (const); allocate gives either a block of its own.
    std::shared_ptr<Picture> sharingPixels() const;

    // The budget that decodes, blocks and copies of this picture are charged to.
    void setBudget(PictureBudget budget) { m_budget = std::move(budget); }
    const PictureBudget& budget() const { return m_budget; }
    PictureRefusal refusal() const { return m_refusal; }

    // For the decoders. The size a header declares, before anything of that size
    // exists: false, with a log line, when the limits of one picture or the
    // budget's pixel bytes refuse it.
    bool admitDeclaredSize(const char* format, std::uint64_t width, std::uint64_t height) noexcept;
    // Work about to be done, and memory about to be held while decoding, charged
    // to the budget's meter: false, or an empty charge, with a log line and the
    // refusal kept, when the meter refuses. Nothing is charged without a meter.
    bool chargeWork(const char* format, std::uint64_t units) noexcept;
    MemoryCharge chargeMemory(const char* format, std::uint64_t bytes) noexcept;
    // A limit of one picture refused it (the decoder says why in the log).
    void refuseOverLimit() noexcept { m_refusal = PictureRefusal::Limit; }

    // Raw stores: no clip, no blending.
    void fill(std::uint32_t value);
    void setRectPixels(const GP::Rect& rect, std::uint32_t value);

    // Clip and origin; drawing coordinates have the origin added.
    void setClip(const GP::Rect& rect);
    void resetClip();
    bool clipActive() const { return m_clipActive; }
    const GP::Rect& clip() const { return m_clip; }
    void setOrigin(const GP::Point& origin);
    const GP::Point& origin() const { return m_origin; }
    // Cuts rect to the clip; dx, dy get how far left and top were cut (<= 0).
    bool clipRect(GP::Rect& rect, int* dx, int* dy) const;

    void setOpaqueTarget(bool opaque) { m_opaqueTarget = opaque; }
    bool opaqueTarget() const { return m_opaqueTarget; }

    // Drawing; with an active clip only inside it, without one unchecked.
    void blendPixel(int x, int y, std::uint32_t colour);
    void drawLine(int x0, int y0, int x1, int y1, std::uint32_t colour);
    void drawLineAntialiased(float x0, float y0, float x1, float y1, std::uint32_t colour);
    void drawHorizontalLine(int x, int y, int length, std::uint32_t colour);
    void drawVerticalLine(int x, int y, int length, std::uint32_t colour);
    void drawRect(int x, int y, int width, int height, std::uint32_t colour);
    void fillRect(int x, int y, int width, int height, std::uint32_t colour);
    void invertRect(int x, int y, int width, int height);

    // Animation frames and 9-slice patches.
    std::int32_t frameWidth() const;
    std::int32_t frameHeight() const;
    // One 9-bit mask per frame; bit 3 * row + column set = that patch is fully transparent.
    void computePatchMasks();
    const std::vector<std::int32_t>& patchMasks() const { return m_patchMasks; }

    void flipVertical();

    // Decoding and scaling; each charged to the budget (see PictureBudget). A
    // scaled copy is charged to the same meter.
    bool load(GP::Stream& stream, int unused, bool determineAlpha);
    bool decodePng(GP::Stream& stream, int unused, bool determineAlpha);
    bool decodeJpeg(GP::Stream& stream, int unused, bool determineAlpha);
    bool decodeTga(GP::Stream& stream, int unused, bool determineAlpha);
    std::unique_ptr<Picture> createScaled(float factor, bool nearest) const;

    // Pixel of drawing coordinates (origin added); no bounds test.
    std::uint32_t& at(int x, int y) {
        return m_pixels[static_cast<std::ptrdiff_t>(y + m_origin.y) * m_width + (x + m_origin.x)];
    }
    const std::uint32_t& at(int x, int y) const {
        return m_pixels[static_cast<std::ptrdiff_t>(y + m_origin.y) * m_width + (x + m_origin.x)];
    }

private:
    GP::Rect pictureBounds() const;
    void fillSpan(int x, int y, int length, std::uint32_t colour);
    void compositeSpan(std::uint32_t* row, int length, std::uint32_t colour);
    bool clipToRect(GP::Rect& rect) const;

    // The bytes and what they are charged; pictures that share pixels share this.
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        MemoryCharge charge;
    };

    std::shared_ptr<Block> m_block;
    std::uint32_t* m_pixels = nullptr;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint32_t m_allocatedSize = 0;
    bool m_opaqueTarget = false;
    bool m_clipActive = false;
    GP::Rect m_clip{};
    GP::Point m_origin{};
    std::vector<std::int32_t> m_patchMasks;
    PictureBudget m_budget;
    PictureRefusal m_refusal = PictureRefusal::None;
};

// A clip for the length of a scope, nested within any clip already active.
class ClipScope {
public:
    ClipScope(Picture& picture, const GP::Rect& rect);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    Picture& m_picture;
    GP::Point m_savedOrigin;
    bool m_savedClipActive;
    GP::Rect m_savedClip{};
};

// The resource name of a picture drawn for another display scale ("a@2x.png").
std::string scaledPictureName(std::string name, float scale);

}  // namespace VM::UIA
