#include "vm/uia/PictureCombiner.h"

#include "picture/RectOps.h"
#include "picture/PictureCopy.h"
#include "vm/uia/Picture.h"

#include <algorithm>
#include <optional>

namespace VM::UIA {

using DETAIL::frameOffset;
using DETAIL::intersection;
using DETAIL::makeRect;

template <class Functor>
void PictureCombiner<Functor>::drawFrame(int x, int y, const Picture& source, std::uint32_t frame,
                                         const GP::Rect* sourceRect) {
    const GP::Point offset = frameOffset(source, frame);
    const GP::Rect frameRect =
        makeRect(offset.x, offset.y, offset.x + source.frameWidth(), offset.y + source.frameHeight());
    GP::Rect region = frameRect;
    if (sourceRect) {
        region.left = offset.x + sourceRect->left;
        region.top = offset.y + sourceRect->top;
        region.right = region.left + (sourceRect->right - sourceRect->left);
        region.bottom = region.top + (sourceRect->bottom - sourceRect->top);
    }
    // Only the frame is read: what lies outside it draws nothing, and what is
    // left keeps its place at (x, y).
    const GP::Rect inside = intersection(region, frameRect);
    if (inside.isEmpty())
        return;
    blit(x + (inside.left - region.left), y + (inside.top - region.top), inside.right - inside.left,
         inside.bottom - inside.top, source, inside.left, inside.top);
}

template <class Functor>
void PictureCombiner<Functor>::blit(int x, int y, int width, int height, const Picture& source, int sourceX,
                                    int sourceY) {
    if (width <= 0 || height <= 0)
        return;
    GP::Rect destination = makeRect(x, y, x + width, y + height);
    if (m_target->clipActive()) {
        destination = intersection(destination, m_target->clip());
        if (destination.isEmpty())
            return;
        sourceX += destination.left - x;
        sourceY += destination.top - y;
    }
    run(destination, source, sourceX, sourceY);
}

template <class Functor>
void PictureCombiner<Functor>::tile(int x, int y, int width, int height, const Picture& source, int sourceX,
                                    int sourceY, int tileWidth, int tileHeight) {
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return;
    GP::Rect destination = makeRect(x, y, x + width, y + height);
    int phaseX = 0, phaseY = 0;
    if (m_target->clipActive()) {
        destination = intersection(destination, m_target->clip());
        if (destination.isEmpty())
            return;
        // The pattern stays anchored at (x, y) however much the clip cut away.
        phaseX = (destination.left - x) % tileWidth;
        phaseY = (destination.top - y) % tileHeight;
    }
    int ty = phaseY;
    for (int top = destination.top; top < destination.bottom; ty = 0) {
        const int bandHeight = std::min(tileHeight - ty, destination.bottom - top);
        int tx = phaseX;
        for (int left = destination.left; left < destination.right; tx = 0) {
            const int pieceWidth = std::min(tileWidth - tx, destination.right - left);
            run(makeRect(left, top, left + pieceWidth, top + bandHeight), source, sourceX + tx, sourceY + ty);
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
        return r.width() == source.width() && r.height() == source.height();
    };
    if (flags == 0 || (hasSourceSize(d) && (!clip || hasSourceSize(*clip)))) {
        // Unsliced, at the destination; a clip still limits it.
        std::optional<ClipScope> scope;
        if (clip)
            scope.emplace(*m_target, *clip);
        drawFrame(d.left, d.top, source, frame, nullptr);
        return;
    }

    const GP::Point f = frameOffset(source, frame);
    const int left = (flags & PictureProperties::kFixedLeftRight) ? source.fixedLeft() : 0;
    const int right = (flags & PictureProperties::kFixedLeftRight) ? source.fixedRight() : 0;
    const int top = (flags & PictureProperties::kFixedTopBottom) ? source.fixedTop() : 0;
    const int bottom = (flags & PictureProperties::kFixedTopBottom) ? source.fixedBottom() : 0;
    const int cw = source.frameWidth() - left - right;
    const int ch = source.frameHeight() - top - bottom;
    // A negative margin would take patches from outside the frame.
    if (cw < 1 || ch < 1 || std::min({left, right, top, bottom}) < 0)
        return;

    int mask = 0;
    if (source.frameCount() >= 2) {
        const std::uint32_t index = std::min(frame, static_cast<std::uint32_t>(source.frameCount() - 1));
        if (index < source.patchMasks().size())
            mask = source.patchMasks()[index];
    } else if (!source.patchMasks().empty()) {
        mask = source.patchMasks()[0];
    }
    const auto visible = [mask](int bit) { return !(mask & (1 << bit)); };

    ClipScope scope(*m_target, clip ? *clip : d);
    const int R = d.right - right, B = d.bottom - bottom, A = d.top + top;
    const int innerLeft = d.left + left;
    const int sx2 = f.x + source.frameWidth() - right;
    const int sourceRows[3] = {f.y, f.y + top, f.y + top + ch};
    const int rowTops[3] = {d.top, A, B};
    const int rowHeights[3] = {top, B - A, bottom};
    const int patchHeights[3] = {top, ch, bottom};
    for (int row = 0; row < 3; ++row) {
        if (row != 1 && patchHeights[row] <= 0)
            continue;
        const int sy = sourceRows[row], y = rowTops[row], h = rowHeights[row];
        if (left > 0 && visible(3 * row)) {
            if (row == 1)
                tile(d.left, y, left, h, source, f.x, sy, left, ch);
            else
                blit(d.left, y, left, h, source, f.x, sy);
        }
        if (visible(3 * row + 1))
            tile(innerLeft, y, R - innerLeft, h, source, f.x + left, sy, cw, patchHeights[row]);
        if (right > 0 && visible(3 * row + 2)) {
            if (row == 1)
                tile(R, y, right, h, source, sx2, sy, right, ch);
            else
                blit(R, y, right, h, source, sx2, sy);
        }
    }
}

template class PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>;
template class PictureCombiner<PictureCombinerFunctors::CopySource>;
template class PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>;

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
