/*
 * Per-pixel operations that PictureCombiner hands a rectangle already cut to both pictures,
 * together with the source point matching its top-left corner. Blending and dyeing walk it row by
 * row through forEachPixel and mix the colour channels while keeping the destination's alpha.
 * Copying takes the cheapest route the pictures' flags allow, first snapshotting the source when a
 * picture is copied onto an overlapping part of itself.
 */
#include "vm/uia/Picture.h"
#include "vm/uia/PictureCombiner.h"

#include "picture/PixelChannel.h"
#include "vm/uia/ImageKernels.h"

#include <cstring>

namespace VM::UIA::PictureCombinerFunctors {

namespace {

using VM::UIA::DETAIL::channelOf;

// Mixes colour into destination with weight w (0..255); destination alpha kept.
inline std::uint32_t mixKeepingAlpha(std::uint32_t colour, std::uint32_t destination, unsigned w) {
    std::uint32_t out = destination & 0xFF000000u;
    // Each of the three colour channels is w parts colour and 255 - w parts destination, scaled
    // back by div255.
    for (int shift : {0, 8, 16})
        out |= div255(channelOf(colour, shift) * w + channelOf(destination, shift) * (255 - w)) << shift;
    return out;
}

template <class PerPixel>
void forEachPixel(Picture& target, const GP::Rect& d, const Picture& source, int sourceX, int sourceY,
                  PerPixel perPixel) {
    const int width = d.right - d.left;
    for (int y = d.top; y < d.bottom; ++y) {
        // Each row is addressed through at(), so the two pictures' widths need not match.
        std::uint32_t* out = &target.at(d.left, y);
        const std::uint32_t* in = &source.at(sourceX, sourceY + (y - d.top));
        for (int x = 0; x < width; ++x)
            out[x] = perPixel(in[x], out[x]);
    }
}

// Whether the destination rectangle and the source part share pixels (one
// picture, so both are in the same drawing coordinates).
bool overlaps(const GP::Rect& d, int sourceX, int sourceY) {
    const int width = d.right - d.left, height = d.bottom - d.top;
    return sourceX < d.right && d.left < sourceX + width && sourceY < d.bottom && d.top < sourceY + height;
}

}  // namespace

void BlendUsingAlpha::apply(const void*, Picture& target, const GP::Rect& destination, const Picture& source,
                            int sourceX, int sourceY) {
    forEachPixel(target, destination, source, sourceX, sourceY, [](std::uint32_t s, std::uint32_t d) {
        // The weight is source alpha scaled by destination alpha. Source alpha 255 over
        // destination alpha 128 gives about 128, and a destination with alpha 0 keeps its colour.
        const unsigned w = div255((s >> 24) * (d >> 24));
        return mixKeepingAlpha(s, d, w);
    });
}

void DyeUsingAlphaMask::apply(const void* data, Picture& target, const GP::Rect& destination, const Picture& source,
                              int sourceX, int sourceY) {
    // data must point to the dye colour. The mask's alpha times the dye's alpha sets how much dye
    // goes in, and the mask's colour channels are not used.
    const std::uint32_t dye = *static_cast<const std::uint32_t*>(data);
    const unsigned dyeAlpha = dye >> 24;
    forEachPixel(target, destination, source, sourceX, sourceY, [dye, dyeAlpha](std::uint32_t m, std::uint32_t d) {
        return mixKeepingAlpha(dye, d, div255((m >> 24) * dyeAlpha));
    });
}

void CopySource::apply(const void*, Picture& target, const GP::Rect& destination, const Picture& source, int sourceX,
                       int sourceY) {
    const int width = destination.right - destination.left;
    const int height = destination.bottom - destination.top;
    if (width <= 0 || height <= 0)
        return;
    if (&source == &target && overlaps(destination, sourceX, sourceY)) {
        // Rows written before they are read: copy from a snapshot of the source part.
        Picture snapshot;
        // The snapshot holds exactly the copied part, so the recursive call reads it from (0, 0)
        // and, being a different picture, takes one of the other paths.
        snapshot.resize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), true);
        snapshot.setHasAlpha(source.hasAlpha());
        snapshot.setOpaqueTarget(source.opaqueTarget());
        for (int y = 0; y < height; ++y)
            std::memcpy(&snapshot.at(0, y), &source.at(sourceX, sourceY + y), static_cast<std::size_t>(width) * 4);
        apply(nullptr, target, destination, snapshot, 0, 0);
        return;
    }
    // A source without alpha replaces whole rows, 4 bytes per pixel.
    if (!source.hasAlpha()) {
        for (int y = 0; y < height; ++y)
            std::memcpy(&target.at(destination.left, destination.top + y), &source.at(sourceX, sourceY + y),
                        static_cast<std::size_t>(width) * 4);
        return;
    }
    if (target.opaqueTarget() || source.opaqueTarget()) {
        forEachPixel(target, destination, source, sourceX, sourceY, [](std::uint32_t s, std::uint32_t d) {
            // The result takes the source's alpha. Channels mix by sa and 255 - sa and are then
            // shifted by 8, which divides by 256; fully opaque and fully transparent pixels are
            // taken whole.
            const unsigned sa = s >> 24;
            if (sa == 255)
                return s;
            if (sa == 0)
                return d;
            std::uint32_t out = sa << 24;
            for (int shift : {0, 8, 16})
                out |= ((channelOf(s, shift) * sa + channelOf(d, shift) * (255 - sa)) >> 8) << shift;
            return out;
        });
        return;
    }
    // Otherwise the kernel composites the source over the destination, given each picture's row
    // stride in bytes (width × 4).
    ImageKernels::alphaCompositeOver(reinterpret_cast<const std::uint8_t*>(&source.at(sourceX, sourceY)),
                                     source.width() * 4,
                                     reinterpret_cast<std::uint8_t*>(&target.at(destination.left, destination.top)),
                                     target.width() * 4, width, height);
}

}  // namespace VM::UIA::PictureCombinerFunctors
