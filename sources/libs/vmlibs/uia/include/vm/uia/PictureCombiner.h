#pragma once
// Drawing one Picture into another: a frame at a point, a region repeated over
// a rectangle, or a frame stretched by 9-slice rules. A pixel functor decides
// what happens to each pixel. Geometry is in the target's drawing coordinates
// and is cut to the target's clip when that is active.

#include "vm/gp/Geometry.h"

#include <cstdint>

namespace VM::UIA {

class Picture;

namespace PictureCombinerFunctors {

// x / 255 rounded down, exact for 0 <= x <= 255 * 255.
inline unsigned div255(unsigned x) { return (x + (x >> 8) + 1) >> 8; }

// Each functor runs over every pixel of `destination`, pairing it with the
// source pixel at the same offset from (sourceX, sourceY). No clipping.

// Blends by the source alpha weighted with the target alpha; target alpha kept.
struct BlendUsingAlpha {
    static void apply(const void* data, Picture& target, const GP::Rect& destination, const Picture& source,
                      int sourceX, int sourceY);
};

// Copies an opaque source; composites a translucent one over the target.
struct CopySource {
    static void apply(const void* data, Picture& target, const GP::Rect& destination, const Picture& source,
                      int sourceX, int sourceY);
};

// Paints the dye colour (data: const uint32_t*) through the source's alpha.
struct DyeUsingAlphaMask {
    static void apply(const void* data, Picture& target, const GP::Rect& destination, const Picture& source,
                      int sourceX, int sourceY);
};

}  // namespace PictureCombinerFunctors

template <class Functor>
class PictureCombiner {
public:
    // data is what the functor reads (the dye colour); it must outlive the combiner.
    explicit PictureCombiner(Picture& target, const void* data = nullptr) : m_target(&target), m_data(data) {}
    virtual ~PictureCombiner() = default;

    // A whole animation frame, or a region of it, at (x, y).
    void drawFrame(int x, int y, const Picture& source, std::uint32_t frame, const GP::Rect* sourceRect);
    void blit(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY);
    // The source region repeated over the rectangle, anchored at its top-left.
    void tile(int x, int y, int width, int height, const Picture& source, int sourceX, int sourceY, int tileWidth,
              int tileHeight);
    // Corners kept, edges and centre repeated; clip (or the destination) limits drawing.
    void drawNineSlice(const GP::Rect& destination, const Picture& source, std::uint32_t frame, const GP::Rect* clip);

private:
    // The functor over the part of the destination both pictures hold.
    void run(const GP::Rect& destination, const Picture& source, int sourceX, int sourceY);

    Picture* m_target;
    const void* m_data;
};

extern template class PictureCombiner<PictureCombinerFunctors::BlendUsingAlpha>;
extern template class PictureCombiner<PictureCombinerFunctors::CopySource>;
extern template class PictureCombiner<PictureCombinerFunctors::DyeUsingAlphaMask>;

void blendPicture(Picture& target, int x, int y, const Picture& source, int frame, const GP::Rect* sourceRect);
void copyPicture(Picture& target, int x, int y, const Picture& source, int frame, const GP::Rect* sourceRect);
void blendPictureNineSlice(Picture& target, const GP::Rect& destination, const Picture& source, int frame,
                           const GP::Rect* clip);
void copyPictureNineSlice(Picture& target, const GP::Rect& destination, const Picture& source, int frame,
                          const GP::Rect* clip);

}  // namespace VM::UIA
