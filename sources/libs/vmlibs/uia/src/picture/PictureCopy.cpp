/*
 * Works out which part of a picture a paint or a frame copy takes, with source rows counted from
 * the bottom for the platform's DIB copies. paintCopy finds the window's size in content units
 * (picture size divided by the content scale) and then in display pixels (times the DPI scale).
 * When that equals the picture's size the copy is 1:1; otherwise it stretches by contentScale /
 * dpiScale. frameOffset and frameSource move a rectangle onto one frame of a strip picture.
 */
#include "picture/PictureCopy.h"

#include "picture/RectOps.h"
#include "vm/uia/Picture.h"

#include <algorithm>
#include <cmath>

namespace VM::UIA::DETAIL {

DibCopy paintCopy(const GP::Size& picture, float contentScale, float dpiScale, GP::Rect paint) {
    const std::int32_t w = std::lroundf(picture.width / contentScale);
    const std::int32_t h = std::lroundf(picture.height / contentScale);
    const std::int32_t sw = std::lroundf(w * dpiScale);
    const std::int32_t sh = std::lroundf(h * dpiScale);
    if (paint.right == 0)
        paint.right = sw;
    if (paint.bottom == 0)
        paint.bottom = sh;

    DibCopy copy;
    copy.destinationX = paint.left;
    copy.destinationY = paint.top;
    copy.destinationWidth = paint.width();
    copy.destinationHeight = paint.height();
    // For example, a 200 x 100 picture at content scale 2 and DPI scale 1 gives a 100 x 50 window,
    // so it stretches with k = 2. A paint of {10, 10, 60, 30} then takes source x 20, y 100 - 60 =
    // 40, width 100 and height 40.
    if (sw == picture.width && sh == picture.height) {
        copy.sourceX = paint.left;
        // The rows flip: a paint bottom of 30 in a picture 100 high starts the source 70 rows up.
        copy.sourceY = picture.height - paint.bottom;
        copy.sourceWidth = copy.destinationWidth;
        copy.sourceHeight = copy.destinationHeight;
        return copy;
    }
    const float k = contentScale / dpiScale;
    copy.stretch = true;
    copy.sourceX = std::lroundf(paint.left * k);
    copy.sourceY = picture.height - std::lroundf(paint.bottom * k);
    copy.sourceWidth = std::lroundf(paint.width() * k);
    copy.sourceHeight = std::lroundf(paint.height() * k);
    return copy;
}

GP::Point frameOffset(const Picture& picture, std::uint32_t frame) {
    if (picture.frameCount() < 2)
        return GP::Point{};
    // A frame past the end takes the last one: frame 9 of 4 gives index 3.
    const auto index = static_cast<std::int32_t>(std::min(frame, static_cast<std::uint32_t>(picture.frameCount() - 1)));
    if (picture.frameOrientation() == 1)
        return GP::Point{0, index * picture.frameHeight()};
    return GP::Point{index * picture.frameWidth(), 0};
}

GP::Rect frameSource(const Picture& picture, std::uint32_t frame, const GP::Rect* part) {
    GP::Rect source = part ? *part : GP::Rect{0, 0, picture.frameWidth(), picture.frameHeight()};
    if (picture.frameCount() < 2)
        return part ? source : GP::Rect{0, 0, picture.width(), picture.height()};
    const GP::Point d = frameOffset(picture, frame);
    return GP::Rect{clampedSum(source.left, d.x), clampedSum(source.top, d.y), clampedSum(source.right, d.x),
                    clampedSum(source.bottom, d.y)};
}

}  // namespace VM::UIA::DETAIL
