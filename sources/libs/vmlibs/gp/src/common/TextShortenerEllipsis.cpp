// The modes that put an ellipsis at the end, the start or the middle.

#include "common/TextShortenerDetail.h"

#include <algorithm>
#include <vector>

namespace VM::GP::DETAIL {

std::string shortenAtEnd(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                         const TextMeasure& measure) {
    if (measure.fits(text, maxWidth))
        return text;
    const std::int32_t ellipsisWidth = measure.width(ellipsis);
    // When there is no room for the ellipsis, or it has zero width, the text is cut plainly.
    if (ellipsisWidth > maxWidth || ellipsisWidth == 0)
        return text.substr(0, measure.fitLength(text, maxWidth));

    // fitLength only estimates the cut, and the loops correct it by whole code points. When
    // stepping back finds a fit, stepping forward is skipped, because the next code point was just
    // found too wide.
    std::size_t cut = measure.fitLength(text, maxWidth - ellipsisWidth);
    bool steppedBack = false;
    while (cut > 0 && !measure.fits(text.substr(0, cut) + ellipsis, maxWidth)) {
        cut = previousCodePoint(text, cut);
        steppedBack = true;
    }
    if (!steppedBack) {
        while (cut < text.size()) {
            std::size_t next = nextCodePoint(text, cut);
            if (!measure.fits(text.substr(0, next) + ellipsis, maxWidth))
                break;
            cut = next;
        }
    }
    return text.substr(0, cut) + ellipsis;
}

std::string shortenAtStart(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                           const TextMeasure& measure) {
    const std::int32_t textWidth = measure.width(text);
    if (textWidth <= maxWidth)
        return text;
    std::int32_t ellipsisWidth = measure.width(ellipsis);
    if (ellipsisWidth > maxWidth)
        ellipsisWidth = 0;
    // Skips a prefix worth the excess width. For text 100 wide, an ellipsis of 10 and maxWidth 60,
    // about 50 of width is skipped, and the loop then drops further code points until ellipsis
    // plus remainder fits.
    std::size_t start = measure.fitLength(text, std::max(0, textWidth - ellipsisWidth - maxWidth));
    // Reached when the ellipsis has zero width or was found too wide; the estimated start is then
    // used as is.
    if (ellipsisWidth == 0)
        return text.substr(start);
    while (start < text.size() && !measure.fits(ellipsis + text.substr(start), maxWidth))
        start = nextCodePoint(text, start);
    return ellipsis + text.substr(start);
}

std::string shortenInMiddle(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                            const TextMeasure& measure) {
    const std::int32_t textWidth = measure.width(text);
    if (textWidth <= maxWidth)
        return text;
    const std::int32_t ellipsisWidth = measure.width(ellipsis);
    // An ellipsis wider than the room falls back to the end mode, which then cuts plainly.
    if (ellipsisWidth > maxWidth)
        return shortenAtEnd(text, ellipsis, maxWidth, measure);

    // The head gets half of the room left beside the ellipsis. The tail starts from an estimate
    // and moves forward until head, ellipsis and tail fit together. If none fits, only head and
    // ellipsis remain.
    const std::string head = text.substr(0, measure.fitLength(text, std::max(0, (maxWidth - ellipsisWidth) / 2)));
    std::size_t tail = measure.fitLength(text, std::max(0, textWidth - (ellipsisWidth + maxWidth) / 2));
    while (tail < text.size() && !measure.fits(head + ellipsis + text.substr(tail), maxWidth))
        tail = nextCodePoint(text, tail);
    return head + ellipsis + text.substr(tail);
}

namespace {

// Offsets of each code point's first byte, then the text's size.
std::vector<std::size_t> codePointBounds(const std::string& text) {
    // Example: "aé", where é takes two bytes, gives {0, 1, 3}.
    std::vector<std::size_t> bounds;
    for (std::size_t at = 0; at < text.size(); at = nextCodePoint(text, at))
        bounds.push_back(at);
    bounds.push_back(text.size());
    return bounds;
}

// Code points that lie wholly within the first `bytes` bytes.
std::size_t codePointsWithin(const std::vector<std::size_t>& bounds, std::size_t bytes) {
    // Counts the bounds after the first that are at most bytes. With {0, 1, 3}, 2 bytes give 1, 3
    // bytes give 2 and 0 bytes give 0.
    return static_cast<std::size_t>(std::upper_bound(bounds.begin() + 1, bounds.end(), bytes) - bounds.begin()) - 1;
}

}  // namespace

// Keeps a head and at least four tail code points around the ellipsis, then trims one code point
// at a time until the whole fits. When few text code points remain, the ellipsis itself is
// shortened.
std::string shortenBalanced(const std::string& text, const std::string& ellipsis, std::int32_t maxWidth,
                            const TextMeasure& measure) {
    maxWidth = std::max(0, maxWidth);
    const std::int32_t textWidth = measure.width(text);
    if (textWidth <= maxWidth)
        return text;

    const std::vector<std::size_t> bounds = codePointBounds(text);
    const std::size_t total = bounds.size() - 1;
    // headLimit counts the code points wholly inside half the width, and tailCount those in the
    // last half-width. Each half is given a width of at least 1 for the estimate.
    const std::size_t headLimit = codePointsWithin(bounds, measure.fitLength(text, std::max(1, maxWidth / 2)));
    const std::size_t tailFrom = measure.fitLength(text, std::max(1, textWidth - maxWidth / 2));
    const std::size_t tailCount = total - codePointsWithin(bounds, tailFrom);
    const std::size_t kept = std::max<std::size_t>(4, tailCount);
    // The head is capped so that at least kept code points remain after it.
    const std::size_t headCount = std::min(headLimit, total > kept ? total - kept : 0);

    std::string head = text.substr(0, bounds[headCount]);
    std::string tail = text.substr(bounds[headCount]);
    std::string middle = ellipsis;
    std::size_t h = headCount;
    std::size_t t = total - headCount;
    std::size_t e = codePointBounds(middle).size() - 1;

    // Stops on a fit, or once head, ellipsis and tail are all empty.
    while (!measure.fits(head + middle + tail, maxWidth) && h + e + t > 0) {
        // The ellipsis is cut from its end when text is scarce. It keeps at most 2 code points
        // below 8 text code points, at most 1 below 4, and none below 3.
        if ((h + t < 8 && e > 2) || (h + t < 4 && e > 1) || (h + t < 3 && e > 0)) {
            middle.erase(previousCodePoint(middle, middle.size()));
            --e;
        } else if (h >= t || (h > 0 && t < 5)) {
            head.erase(previousCodePoint(head, head.size()));
            --h;
        } else {
            tail.erase(0, nextCodePoint(tail, 0));
            --t;
        }
    }

    // Spaces beside the ellipsis are removed, so an all-space head or tail becomes empty.
    head.erase(head.find_last_not_of(' ') + 1);
    tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
    return head + middle + tail;
}

}  // namespace VM::GP::DETAIL
