/*
 * Draws one picture's pixels onto a target through a functor chosen at compile time, which decides
 * how each source pixel meets the destination. drawFrame picks the frame's rectangle, blit cuts
 * the destination to the target's clip, tile repeats a patch over a rectangle, and drawNineSlice
 * splits a frame into nine patches and tiles each over its band. Every path ends in run, which
 * cuts once more to both pictures and hands the rectangle to the functor. The free functions at
 * the end build a temporary combiner for one call.
 */
#include "vm/uia/PictureCombiner.h"

#include "picture/RectOps.h"
#include "picture/PictureCopy.h"
#include "picture/SliceMargins.h"
#include "vm/uia/Picture.h"

#include <algorithm>
#include <optional>

namespace VM::UIA {

using DETAIL::clampedSum;
using DETAIL::frameOffset;
using DETAIL::intersection;
using DETAIL::makeRect;

template <class Functor>
void PictureCombiner<Functor>::run(const GP::Rect& d, const Picture& source, int sourceX, int sourceY) {
    // Neither picture is read or written outside itself, whatever geometry the
    // caller worked out: the destination is cut to the target and to what the
    // source holds at the same offset.
    const std::int64_t shiftX = std::int64_t{sourceX} - d.left, shiftY = std::int64_t{sourceY} - d.top;
    // A source coordinate is the destination coordinate plus the shift. Each bound is the tightest
    // of the destination, the target's pixels (coordinates from -origin to size - origin) and the
    // source's pixels moved back by the shift. For example, d.left -5, sourceX 0 and zero origins
    // give shift 5 and left max(-5, 0, -5) = 0, read from source column 5. Sums are 64-bit, so
    // large ints cannot wrap.
    const std::int64_t left = std::max(
        {std::int64_t{d.left}, std::int64_t{-m_target->origin().x}, std::int64_t{-source.origin().x} - shiftX});
    const std::int64_t top =
        std::max({std::int64_t{d.top}, std::int64_t{-m_target->origin().y}, std::int64_t{-source.origin().y} - shiftY});
    const std::int64_t right = std::min({std::int64_t{d.right}, std::int64_t{m_target->width()} - m_target->origin().x,
                                         std::int64_t{source.width()} - source.origin().x - shiftX});
    const std::int64_t bottom =
        std::min({std::int64_t{d.bottom}, std::int64_t{m_target->height()} - m_target->origin().y,
                  std::int64_t{source.height()} - source.origin().y - shiftY});
    // An empty overlap, or a picture with no pixel buffer, draws nothing.
    if (left >= right || top >= bottom || !m_target->pixels() || !source.pixels())
        return;
    const GP::Rect cut =
        makeRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom));
    Functor::apply(m_data, *m_target, cut, source, static_cast<int>(left + shiftX), static_cast<int>(top + shiftY));
}

template <class Functor>
void PictureCombiner<Functor>::drawFrame(int x, int y, const Picture& source, std::uint32_t frame,
                                         const GP::Rect* sourceRect) {
    const GP::Point offset = frameOffset(source, frame);
    // frameRect is the frame in source pixel coordinates, and a sourceRect is taken relative to
    // its corner while keeping its own width and height.
    const GP::Rect frameRect =
        makeRect(offset.x, offset.y, offset.x + source.frameWidth(), offset.y + source.frameHeight());
    GP::Rect region = frameRect;
    if (sourceRect) {
        region.left = clampedSum(offset.x, sourceRect->left);
        region.top = clampedSum(offset.y, sourceRect->top);
        region.right = clampedSum(region.left, std::int64_t{sourceRect->right} - sourceRect->left);
        region.bottom = clampedSum(region.top, std::int64_t{sourceRect->bottom} - sourceRect->top);
    }
    // Only the frame is read: what lies outside it draws nothing, and what is
    // left keeps its place at (x, y).
    const GP::Rect inside = intersection(region, frameRect);
    if (inside.isEmpty())
        return;
    // Whatever the intersection cut from the region's left or top moves the destination by the
    // same amount: a sourceRect starting 3 pixels left of the frame draws its first kept column at
    // x + 3.
    blit(clampedSum(x, std::int64_t{inside.left} - region.left), clampedSum(y, std::int64_t{inside.top} - region.top),
         inside.right - inside.left, inside.bottom - inside.top, source, inside.left, inside.top);
}

template <class Functor>
void PictureCombiner<Functor>::blit(int x, int y, int width, int height, const Picture& source, int sourceX,
                                    int sourceY) {
    if (width <= 0 || height <= 0)
        return;
    // With an active clip the destination is cut to it, and the source start moves by the amount
    // cut from the left and top, so each pixel still reads the same source pixel.
    GP::Rect destination = makeRect(x, y, clampedSum(x, width), clampedSum(y, height));
    if (m_target->clipActive()) {
        destination = intersection(destination, m_target->clip());
        if (destination.isEmpty())
            return;
        sourceX = clampedSum(sourceX, std::int64_t{destination.left} - x);
        sourceY = clampedSum(sourceY, std::int64_t{destination.top} - y);
    }
    run(destination, source, sourceX, sourceY);
}

template <class Functor>
void PictureCombiner<Functor>::tile(int x, int y, int width, int height, const Picture& source, int sourceX,
                                    int sourceY, int tileWidth, int tileHeight) {
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return;
    // Cut to the clip, or to the target without one, so that a far or huge
    // rectangle costs no more than the pixels it covers.
    const GP::Point o = m_target->origin();
    const GP::Rect limit = m_target->clipActive()
                               ? m_target->clip()
                               : makeRect(-o.x, -o.y, clampedSum(m_target->width(), -std::int64_t{o.x}),
                                          clampedSum(m_target->height(), -std::int64_t{o.y}));
    const GP::Rect destination = intersection(makeRect(x, y, clampedSum(x, width), clampedSum(y, height)), limit);
    if (destination.isEmpty())
        return;
    // The pattern stays anchored at (x, y) however much was cut away.
    const int phaseX = static_cast<int>((std::int64_t{destination.left} - x) % tileWidth);
    const int phaseY = static_cast<int>((std::int64_t{destination.top} - y) % tileHeight);
    int ty = phaseY;
    // Bands of at most tileHeight rows are split into pieces of at most tileWidth columns. Only
    // the first band and the first piece start mid-tile, because ty and tx reset to 0 after them.
    for (int top = destination.top; top < destination.bottom; ty = 0) {
        const int bandHeight = std::min(tileHeight - ty, destination.bottom - top);
        int tx = phaseX;
        for (int left = destination.left; left < destination.right; tx = 0) {
            const int pieceWidth = std::min(tileWidth - tx, destination.right - left);
            run(makeRect(left, top, left + pieceWidth, top + bandHeight), source, clampedSum(sourceX, tx),
                clampedSum(sourceY, ty));
            left += pieceWidth;
        }
        top += bandHeight;
    }
}

template <class Functor>
void PictureCombiner<Functor>::drawNineSlice(const GP::Rect& d, const Picture& source, std::uint32_t frame,
                                             const GP::Rect* clip) {
    const std::uint32_t flags = source.fixedMarginFlags();
    const auto hasSourceSize = [&source](const GP::Rect& r) {
        return std::int64_t{r.right} - r.left == source.width() && std::int64_t{r.bottom} - r.top == source.height();
    };
    // With no fixed margins, or with a destination (and clip) of exactly the source's size,
    // nothing needs stretching.
    if (flags == 0 || (hasSourceSize(d) && (!clip || hasSourceSize(*clip)))) {
        // Unsliced, at the destination; a clip still limits it.
        std::optional<ClipScope> scope;
        if (clip)
            scope.emplace(*m_target, *clip);
        drawFrame(d.left, d.top, source, frame, nullptr);
        return;
    }

    // Margins that do not fit the frame would take patches from outside it.
    const auto margins = DETAIL::sliceMargins(source);
    if (!margins)
        return;
    const GP::Point f = frameOffset(source, frame);
    const int left = margins->left, right = margins->right, top = margins->top, bottom = margins->bottom;
    // cw and ch are the centre patch's size: the frame less both margins.
    const int cw = margins->frameWidth - left - right;
    const int ch = margins->frameHeight - top - bottom;

    int mask = 0;
    // With two or more frames, the frame is clamped to the last one, and a mask is used only if
    // the list reaches that index. A single-frame picture uses the first mask if there is one.
    // Otherwise mask stays 0 and all nine patches draw.
    if (source.frameCount() >= 2) {
        const std::uint32_t index = std::min(frame, static_cast<std::uint32_t>(source.frameCount() - 1));
        if (index < source.patchMasks().size())
            mask = source.patchMasks()[index];
    } else if (!source.patchMasks().empty()) {
        mask = source.patchMasks()[0];
    }
    // A set bit 3 * row + column hides that patch; bit 4 is the centre.
    const auto visible = [mask](int bit) { return !(mask & (1 << bit)); };

    // The scope is given the caller's clip, or d without one, and limit is read from the target
    // only after the scope exists.
    ClipScope scope(*m_target, clip ? *clip : d);
    const GP::Rect limit = m_target->clip();
    // One patch repeated over a band. The bands' edges are 64-bit: the
    // destination may span all of int32. Cut to the clip first, and moved by
    // whole patches only, the pattern stays anchored at the band's corner.
    const auto band = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, int sx, int sy,
                          int patchWidth, int patchHeight) {
        // An empty patch (a zero margin, or a centre with no room) draws nothing.
        if (patchWidth <= 0 || patchHeight <= 0)
            return;
        const std::int64_t left = std::max<std::int64_t>(x0, limit.left), top = std::max<std::int64_t>(y0, limit.top);
        const std::int64_t right = std::min<std::int64_t>(x1, limit.right);
        const std::int64_t bottom = std::min<std::int64_t>(y1, limit.bottom);
        if (left >= right || top >= bottom)
            return;
        // (left - x0) is never negative, so this floors. Example: x0 0, limit.left 25 and
        // patchWidth 10 give x 20, and tile trims the first 5 columns against the clip itself.
        const std::int64_t x = x0 + (left - x0) / patchWidth * patchWidth;
        const std::int64_t y = y0 + (top - y0) / patchHeight * patchHeight;
        tile(static_cast<int>(x), static_cast<int>(y), static_cast<int>(right - x), static_cast<int>(bottom - y),
             source, sx, sy, patchWidth, patchHeight);
    };
    // The margins are measured in from d's sides, so the centre band stretches. When d is narrower
    // than both margins together, the centre's edges cross and band skips it.
    const std::int64_t columnEdges[4] = {d.left, std::int64_t{d.left} + left, std::int64_t{d.right} - right, d.right};
    const std::int64_t rowEdges[4] = {d.top, std::int64_t{d.top} + top, std::int64_t{d.bottom} - bottom, d.bottom};
    const int patchWidths[3] = {left, cw, right};
    const int patchHeights[3] = {top, ch, bottom};
    const int sourceColumns[3] = {f.x, f.x + left, f.x + left + cw};
    const int sourceRows[3] = {f.y, f.y + top, f.y + top + ch};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (visible(3 * row + column))
                band(columnEdges[column], rowEdges[row], columnEdges[column + 1], rowEdges[row + 1],
                     sourceColumns[column], sourceRows[row], patchWidths[column], patchHeights[row]);
}

// These explicit instantiations are needed because the member definitions live only in this file.
template class PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>;
template class PictureCombiner<PictureCombinerFunctors::CopySource>;
template class PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>;

// Each wrapper draws through a temporary combiner, and a negative frame becomes a large unsigned
// value.
void blendPicture(Picture& target, int x, int y, const Picture& source, int frame, const GP::Rect* sourceRect) {
    PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>(target).drawFrame(
        x, y, source, static_cast<std::uint32_t>(frame), sourceRect);
}

void copyPicture(Picture& target, int x, int y, const Picture& source, int frame, const GP::Rect* sourceRect) {
    PictureCombiner<PictureCombinerFunctors::CopySource>(target).drawFrame(
        x, y, source, static_cast<std::uint32_t>(frame), sourceRect);
}

void blendPictureNineSlice(Picture& target, const GP::Rect& destination, const Picture& source, int frame,
                           const GP::Rect* clip) {
    PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>(target).drawNineSlice(
        destination, source, static_cast<std::uint32_t>(frame), clip);
}

void copyPictureNineSlice(Picture& target, const GP::Rect& destination, const Picture& source, int frame,
                          const GP::Rect* clip) {
    PictureCombiner<PictureCombinerFunctors::CopySource>(target).drawNineSlice(destination, source,
                                                                               static_cast<std::uint32_t>(frame), clip);
}

}  // namespace VM::UIA
