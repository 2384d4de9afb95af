/*
 * Pixel storage and drawing for a Picture: a charged block that may be shared, holding a header
 * and then 32-bit pixels, plus an origin and a clip that drawing calls cut their rectangles to
 * while the clip is active. allocate and resize size the block, and sharingPixels hands the same
 * block to a second picture. Lines, rectangles and spans end in blendPixel, fill32 or the OVER
 * kernel, while opaque targets get a simpler mix that keeps alpha. ClipScope narrows the clip for
 * a scope and restores both origin and clip afterwards.
 */
#include "vm/uia/Picture.h"

#include "picture/PixelChannel.h"
#include "picture/RectOps.h"
#include "picture/SliceMargins.h"
#include "vm/uia/ImageKernels.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace VM::UIA {

using DETAIL::channelOf;
using DETAIL::clampedSum;
using DETAIL::intersection;
using DETAIL::makeRect;

Picture::~Picture() = default;

bool Picture::allocate(std::uint32_t width, std::uint32_t height, bool force) {
    // 64-bit arithmetic: a header claiming a huge size must not wrap to a small block.
    const std::uint64_t needed = kHeaderSize + std::uint64_t{width} * height * 4;
    if (needed > UINT32_MAX)
        return false;
    const auto size = static_cast<std::uint32_t>(needed);
    // A block shared with another picture is never written: a new one is made.
    const bool shared = m_block && m_block.use_count() > 1;
    // Shrinking without force keeps the larger block for reuse; a grown size, a forced change of
    // size, or a shared block makes a new block. The old state is cleared first, so a refused
    // charge leaves an empty picture with no block.
    if (shared || (size != m_allocatedSize && (size > m_allocatedSize || force))) {
        m_block.reset();
        m_pixels = nullptr;
        m_width = m_height = 0;
        m_allocatedSize = 0;
        MemoryCharge charge = chargeMemory("picture", size);
        if (!charge)
            return false;
        auto block = std::make_shared<Block>();
        // Neither a new block nor a reused one is cleared here.
        block->bytes.reset(new std::uint8_t[size]);
        // The charge moves into the block and so lasts exactly as long as the block does.
        block->charge = std::move(charge);
        m_block = std::move(block);
        m_allocatedSize = size;
    }
    if (!m_block) {
        m_allocatedSize = 0;
        return false;
    }
    m_pixels = reinterpret_cast<std::uint32_t*>(m_block->bytes.get() + kHeaderSize);
    return true;
}

// The copy starts with the full clip and a default origin. Drawing on either picture writes the
// same pixels; only allocate, seeing the block shared, gives one of them its own block.
std::shared_ptr<Picture> Picture::sharingPixels() const {
    auto shared = std::make_shared<Picture>();
    shared->m_budget = m_budget;
    shared->setHasAlpha(hasAlpha());
    if (!m_block)
        return shared;
    shared->m_block = m_block;
    shared->m_pixels = reinterpret_cast<std::uint32_t*>(m_block->bytes.get() + kHeaderSize);
    shared->m_allocatedSize = m_allocatedSize;
    shared->m_width = m_width;
    shared->m_height = m_height;
    shared->m_clip = makeRect(0, 0, m_width, m_height);
    return shared;
}

bool Picture::resize(std::uint32_t width, std::uint32_t height, bool force) {
    // Widths and heights are int32 everywhere else.
    if (width > INT32_MAX || height > INT32_MAX || !allocate(width, height, force))
        return false;
    m_width = static_cast<std::int32_t>(width);
    m_height = static_cast<std::int32_t>(height);
    // Resizing resets the origin and the clip, so earlier setOrigin and setClip calls do not carry
    // over.
    m_origin = GP::Point{};
    m_clipActive = false;
    m_clip = makeRect(0, 0, m_width, m_height);
    return true;
}

void Picture::fill(std::uint32_t value) {
    if (m_pixels)
        ImageKernels::fill32(m_pixels, static_cast<std::size_t>(m_width) * m_height, value);
}

void Picture::setRectPixels(const GP::Rect& rect, std::uint32_t value) {
    for (int y = rect.top; y < rect.bottom; ++y)
        if (rect.right > rect.left)
            ImageKernels::fill32(&at(rect.left, y), static_cast<std::size_t>(rect.right - rect.left), value);
}

GP::Rect Picture::pictureBounds() const {
    // The picture spans from minus the origin to its size minus the origin; width 100 with origin
    // (10, 0) covers -10 to 90.
    return makeRect(-m_origin.x, -m_origin.y, m_width - m_origin.x, m_height - m_origin.y);
}

void Picture::setClip(const GP::Rect& rect) {
    GP::Rect bounds = pictureBounds();
    // A negative left or top is raised to 0, so the example above gives 0 to 90. An empty picture,
    // or one lying wholly at or before 0 on either axis, yields an empty clip.
    if (!bounds.isEmpty() && bounds.right > 0 && bounds.bottom > 0) {
        bounds.left = std::max(bounds.left, 0);
        bounds.top = std::max(bounds.top, 0);
    } else {
        bounds = makeRect(0, 0, 0, 0);
    }
    m_clip = intersection(bounds, rect);
    m_clipActive = true;
}

void Picture::resetClip() {
    m_clipActive = false;
    m_clip = makeRect(0, 0, m_width, m_height);
}

void Picture::setOrigin(const GP::Point& origin) {
    if (!m_clipActive) {
        m_origin = origin;
        return;
    }
    // The clip moves by the old origin minus the new one, so it keeps covering the same pixels; a
    // move from (0, 0) to (10, 0) shifts it 10 to the left. It is then cut to the new bounds.
    const int dx = m_origin.x - origin.x;
    const int dy = m_origin.y - origin.y;
    const GP::Rect shifted = makeRect(m_clip.left + dx, m_clip.top + dy, m_clip.right + dx, m_clip.bottom + dy);
    m_origin = origin;
    setClip(shifted);
}

bool Picture::clipRect(GP::Rect& rect, int* dx, int* dy) const {
    // Reversed edges are swapped for the intersection and swapped back afterwards. m_clip is used
    // even when inactive. dx and dy are the given edge minus the clipped edge, so a left edge of 5
    // against a clip starting at 10 gives -5; both are 0 when nothing remains.
    const bool swapX = rect.left > rect.right;
    const bool swapY = rect.top > rect.bottom;
    if (swapX)
        std::swap(rect.left, rect.right);
    if (swapY)
        std::swap(rect.top, rect.bottom);
    const GP::Rect given = rect;
    rect = intersection(rect, m_clip);
    const bool remains = !rect.isEmpty();
    if (dx)
        *dx = remains ? given.left - rect.left : 0;
    if (dy)
        *dy = remains ? given.top - rect.top : 0;
    if (swapX)
        std::swap(rect.left, rect.right);
    if (swapY)
        std::swap(rect.top, rect.bottom);
    return remains;
}

bool Picture::clipToRect(GP::Rect& rect) const {
    if (m_clipActive)
        rect = intersection(rect, m_clip);
    return !rect.isEmpty();
}

namespace {

// Colour mix for targets treated as opaque; the target keeps its alpha.
inline std::uint32_t mixOpaque(std::uint32_t colour, std::uint32_t destination, unsigned a) {
    // The weights are in 1/256 steps: at alpha 128, colour 255 over 0 gives 127.
    std::uint32_t out = destination & 0xFF000000u;
    for (int shift : {0, 8, 16})
        out |= ((channelOf(colour, shift) * a + channelOf(destination, shift) * (256 - a)) >> 8) << shift;
    return out;
}

}  // namespace

void Picture::blendPixel(int x, int y, std::uint32_t colour) {
    std::uint32_t& pixel = at(x, y);
    const unsigned a = colour >> 24;
    // An opaque colour replaces the pixel on any target.
    if (a == 255) {
        pixel = colour;
        return;
    }
    if (m_opaqueTarget) {
        if (a != 0)
            pixel = mixOpaque(colour, pixel, a);
        return;
    }
    const unsigned da = pixel >> 24;
    // Straight-alpha OVER, rounded to nearest; the new alpha is at most a + (255 - a) = 255.
    // Colour 255 at alpha 128 over opaque black gives t = 127, alpha 255 and channel (32640 + 0 +
    // 127) / 255 = 128.
    const unsigned t = (da * (255 - a) + 127) / 255;
    const unsigned alpha = a + t;
    // When both alphas are 0 the result is transparent 0 rather than a division by zero.
    if (alpha == 0) {
        pixel = 0;
        return;
    }
    std::uint32_t out = std::min(alpha, 255u) << 24;
    for (int shift : {0, 8, 16}) {
        const unsigned c = channelOf(colour, shift);
        const unsigned dc = channelOf(pixel, shift);
        const unsigned value = (c * a + (dc * (255 - a) * da + 127) / 255 + alpha / 2) / alpha;
        out |= std::min(value, 255u) << shift;
    }
    pixel = out;
}

void Picture::drawLine(int x0, int y0, int x1, int y1, std::uint32_t colour) {
    // Lines whose two ends lie on the same outer side of the clip, or of the bounds when no clip
    // is active, are rejected.
    const GP::Rect b = m_clipActive ? m_clip : pictureBounds();
    if ((x0 < b.left && x1 < b.left) || (x0 >= b.right && x1 >= b.right) || (y0 < b.top && y1 < b.top) ||
        (y0 >= b.bottom && y1 >= b.bottom))
        return;
    // The Bresenham walk from the first point, cut to the steps whose pixel lies
    // inside the bounds: end points may be anywhere in int32, and a far end point
    // must not mean billions of steps. 2 * extent * step needs more than 64 bits.
    using Wide = __int128;
    // Equal extents walk along y. Steps run from 0 to major - 1, so the end point is not drawn,
    // and a line whose two ends are the same point draws nothing.
    const bool alongX = std::abs(std::int64_t{x1} - x0) > std::abs(std::int64_t{y1} - y0);
    const std::int64_t majorStart = alongX ? x0 : y0, minorStart = alongX ? y0 : x0;
    const std::int64_t majorEnd = alongX ? x1 : y1, minorEnd = alongX ? y1 : x1;
    const std::int64_t majorStep = majorEnd > majorStart ? 1 : -1, minorStep = minorEnd > minorStart ? 1 : -1;
    const std::int64_t major = std::abs(majorEnd - majorStart), minor = std::abs(minorEnd - minorStart);
    if (major == 0)
        return;
    const Wide firstError = Wide{2} * minor - major;
    // Minor steps taken before pixel k: one each time the error has reached 0.
    auto minorSteps = [&](std::int64_t k) -> std::int64_t {
        if (k == 0)
            return 0;
        // This is the closed form of the loop below: for (0, 0) to (4, 2), with major 4 and minor
        // 2, steps 1, 2 and 3 give 1, 1 and 2, so the pixels are (0, 0), (1, 1), (2, 1) and (3,
        // 2).
        const Wide error = firstError + Wide{2} * minor * (k - 1);
        return error < 0 ? 0 : static_cast<std::int64_t>(error / (Wide{2} * major)) + 1;
    };
    // The first step k in [lo, hi) at which count(k) >= value (hi when none); count never decreases.
    auto firstAtLeast = [](auto count, std::int64_t value, std::int64_t lo, std::int64_t hi) {
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (count(mid) >= value)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    std::int64_t lo = 0, hi = major;
    // Narrows [lo, hi) to the steps whose coordinate start + step * count(k) lies in [low, high).
    auto narrow = [&](std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high, auto count) {
        // A coordinate start + step * count in [low, high) becomes a count in [from, to): low -
        // start to high - start going up, and start - high + 1 to start - low + 1 going down.
        // Because count never decreases, the steps form one run, and hi is kept no lower than lo.
        const std::int64_t from = step > 0 ? low - start : start - high + 1;
        const std::int64_t to = step > 0 ? high - start : start - low + 1;
        const std::int64_t first = firstAtLeast(count, from, lo, hi);
        hi = std::max(first, firstAtLeast(count, to, lo, hi));
        lo = first;
    };
    narrow(majorStart, majorStep, alongX ? b.left : b.top, alongX ? b.right : b.bottom,
           [](std::int64_t k) { return k; });
    // The minor axis is searched only inside the range the major axis left.
    narrow(minorStart, minorStep, alongX ? b.top : b.left, alongX ? b.bottom : b.right, minorSteps);
    if (lo >= hi)
        return;

    std::int64_t taken = minorSteps(lo);
    // The loop's error at step lo is rebuilt so the walk can start there; in the example above, lo
    // = 2 gives taken 1 and error 0.
    Wide error = firstError + Wide{2} * minor * lo - Wide{2} * major * taken;
    for (std::int64_t k = lo; k < hi; ++k) {
        const auto m = static_cast<int>(majorStart + majorStep * k);
        const auto n = static_cast<int>(minorStart + minorStep * taken);
        blendPixel(alongX ? m : n, alongX ? n : m, colour);
        if (error >= 0) {
            ++taken;
            error -= Wide{2} * major;
        }
        error += Wide{2} * minor;
    }
}

void Picture::drawHorizontalLine(int x, int y, int length, std::uint32_t colour) { fillRect(x, y, length, 1, colour); }

void Picture::drawVerticalLine(int x, int y, int length, std::uint32_t colour) { fillRect(x, y, 1, length, colour); }

void Picture::compositeSpan(std::uint32_t* row, int length, std::uint32_t colour) {
    // The kernel takes a source picture; 16 copies of the colour serve any run.
    constexpr int kPiece = 16;
    std::uint32_t source[kPiece];
    ImageKernels::fill32(source, kPiece, colour);
    // A run of 40 goes as pieces of 16, 16 and 8. The stack copy never overlaps the row, so pieces
    // of 8 or more take the kernel's wide path.
    for (int done = 0; done < length; done += kPiece) {
        const int n = std::min(kPiece, length - done);
        ImageKernels::alphaCompositeOver(reinterpret_cast<const std::uint8_t*>(source), n * 4,
                                         reinterpret_cast<std::uint8_t*>(row + done), n * 4, n, 1);
    }
}

void Picture::fillRect(int x, int y, int width, int height, std::uint32_t colour) {
    if (width <= 0 || height <= 0)
        return;
    GP::Rect r = makeRect(x, y, clampedSum(x, width), clampedSum(y, height));
    if (!clipToRect(r))
        return;
    const unsigned a = colour >> 24;
    if (a == 0)
        return;
    const int w = r.right - r.left;
    if (a == 255) {
        // A rect as wide as the picture, or one row high, is a single contiguous run of pixels, so
        // one fill covers it.
        if (w == m_width || r.bottom - r.top == 1)
            ImageKernels::fill32(&at(r.left, r.top), static_cast<std::size_t>(w) * (r.bottom - r.top), colour);
        else
            setRectPixels(r, colour);
        return;
    }
    for (int row = r.top; row < r.bottom; ++row) {
        std::uint32_t* p = &at(r.left, row);
        // Opaque targets keep their alpha and use the 1/256 mix, while the others go through the
        // OVER kernel.
        if (m_opaqueTarget) {
            for (int i = 0; i < w; ++i)
                p[i] = mixOpaque(colour, p[i], a);
        } else {
            compositeSpan(p, w, colour);
        }
    }
}

void Picture::drawRect(int x, int y, int width, int height, std::uint32_t colour) {
    if (width <= 0 || height <= 0)
        return;
    const GP::Rect full = makeRect(x, y, clampedSum(x, width), clampedSum(y, height));
    GP::Rect cut = full;
    // Unclipped, each outline pixel is drawn once: top and bottom rows at full width and the sides
    // only between them, so a translucent colour is not blended twice at the corners.
    if (!m_clipActive || (clipToRect(cut), cut == full)) {
        drawHorizontalLine(x, y, width, colour);
        if (height >= 2)
            drawHorizontalLine(x, full.bottom - 1, width, colour);
        if (height > 2) {
            drawVerticalLine(x, y + 1, height - 2, colour);
            drawVerticalLine(full.right - 1, y + 1, height - 2, colour);
        }
        return;
    }
    if (cut.isEmpty())
        return;
    int firstRow = cut.top, endRow = cut.bottom;
    const int cutWidth = cut.right - cut.left;
    // Only the edges the clip keeps are drawn, at their clipped extent; firstRow and endRow skip
    // rows that a top or bottom edge already drew.
    if (cut.top == full.top) {
        drawHorizontalLine(cut.left, full.top, cutWidth, colour);
        // With a single row left, that row is the top edge alone; going on could draw it again as
        // the bottom edge.
        if (cut.bottom - cut.top < 2)
            return;
        firstRow = full.top + 1;
    }
    if (cut.bottom == full.bottom) {
        drawHorizontalLine(cut.left, full.bottom - 1, cutWidth, colour);
        endRow = full.bottom - 1;
    }
    if (cut.left == full.left)
        drawVerticalLine(full.left, firstRow, endRow - firstRow, colour);
    if (cut.right == full.right)
        drawVerticalLine(full.right - 1, firstRow, endRow - firstRow, colour);
}

void Picture::invertRect(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    GP::Rect r = makeRect(x, y, clampedSum(x, width), clampedSum(y, height));
    if (!clipToRect(r))
        return;
    // XOR with 0x00FFFFFF inverts the three colour bytes and leaves alpha as it was.
    for (int row = r.top; row < r.bottom; ++row) {
        std::uint32_t* p = &at(r.left, row);
        for (int i = 0; i < r.right - r.left; ++i)
            p[i] ^= 0x00FFFFFFu;
    }
}

std::int32_t Picture::frameWidth() const {
    // Orientation 1 stacks frames vertically and any other value puts them side by side; 3 frames
    // in a picture 300 wide are 100 wide each. A count below 1 counts as 1.
    return frameOrientation() != 1 ? m_width / std::max(frameCount(), 1) : m_width;
}

std::int32_t Picture::frameHeight() const {
    return frameOrientation() == 1 ? m_height / std::max(frameCount(), 1) : m_height;
}

void Picture::computePatchMasks() {
    m_patchMasks.clear();
    if (!m_block || fixedMarginFlags() == 0 || !hasAlpha())
        return;
    const auto margins = DETAIL::sliceMargins(*this);
    if (!margins)
        return;
    // Each pixel is looked at once at most. Without masks every patch is drawn.
    const InputMeter::WorkTime time(m_budget.meter.get());
    if (!chargeWork("patch masks", static_cast<std::uint64_t>(m_width) * static_cast<std::uint64_t>(m_height) *
                                       InputBudget::kPatchMaskPixelWork))
        return;
    const int left = margins->left, right = margins->right, top = margins->top, bottom = margins->bottom;
    const int fw = margins->frameWidth, fh = margins->frameHeight;
    const int columnStart[4] = {0, left, fw - right, fw};
    const int rowStart[4] = {0, top, fh - bottom, fh};
    const int frames = std::max(frameCount(), 1);
    for (int frame = 0; frame < frames; ++frame) {
        const int fx = frameOrientation() == 1 ? 0 : frame * fw;
        const int fy = frameOrientation() == 1 ? frame * fh : 0;
        // There is one bit per patch, at 3 * band + column, and it stays set while every pixel of
        // that patch has alpha 0. Any pixel with alpha clears it, so one in the centre patch turns
        // 511 into 495. A band's rows stop being read once its three bits are clear.
        int mask = 511;
        for (int band = 0; band < 3; ++band) {
            for (int y = rowStart[band]; y < rowStart[band + 1]; ++y) {
                if (((mask >> (3 * band)) & 7) == 0)
                    break;
                const std::uint32_t* row = m_pixels + static_cast<std::ptrdiff_t>(fy + y) * m_width + fx;
                for (int column = 0; column < 3; ++column) {
                    const int bit = 1 << (3 * band + column);
                    if (!(mask & bit))
                        continue;
                    for (int x = columnStart[column]; x < columnStart[column + 1]; ++x) {
                        if (row[x] >> 24) {
                            mask &= ~bit;
                            break;
                        }
                    }
                }
            }
        }
        m_patchMasks.push_back(mask);
    }
}

void Picture::flipVertical() {
    // No rows to swap without a column either (and no buffer to swap them through).
    if (!m_pixels || m_height < 2 || m_width < 1)
        return;
    const std::size_t w = static_cast<std::size_t>(m_width);
    std::vector<std::uint32_t> temporary(w);
    // Rows i and height - 1 - i swap through the temporary row; with an odd height the middle row
    // stays put.
    for (int i = 0; i < m_height / 2; ++i) {
        std::uint32_t* a = m_pixels + i * w;
        std::uint32_t* b = m_pixels + (m_height - 1 - i) * w;
        std::memcpy(temporary.data(), a, w * 4);
        std::memcpy(a, b, w * 4);
        std::memcpy(b, temporary.data(), w * 4);
    }
}

ClipScope::ClipScope(Picture& picture, const GP::Rect& rect)
    : m_picture(picture), m_savedOrigin(picture.origin()), m_savedClipActive(picture.clipActive()) {
    GP::Rect clip = rect;
    if (m_savedClipActive) {
        m_savedClip = picture.clip();
        // Intersecting with the clip already in force means nested scopes can only narrow it.
        clip = intersection(rect, m_savedClip);
    }
    picture.setClip(clip);
}

ClipScope::~ClipScope() {
    // The origin comes back first because setOrigin moves an active clip and setClip cuts to
    // bounds that depend on the origin; restoring the clip last keeps it from being moved again.
    m_picture.setOrigin(m_savedOrigin);
    if (m_savedClipActive)
        m_picture.setClip(m_savedClip);
    else
        m_picture.resetClip();
}

}  // namespace VM::UIA
