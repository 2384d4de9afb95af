/*
 * Rasterises one straight segment as an anti-aliased filled rectangle with Anti-Grain Geometry.
 * The butt caps at its two ends give the four corners, which are drawn source-over straight into
 * the picture's 32-bit pixels and limited to the picture's active clip.
 */
#include "widget/CanvasStroke.h"

#include "vm/uia/Picture.h"

#include <agg_array.h>
#include <agg_basics.h>
#include <agg_gamma_functions.h>
#include <agg_math_stroke.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_vertex_sequence.h>

namespace VM::VWL::DETAIL {

namespace {

using tBlender = agg::comp_op_adaptor_rgba<agg::rgba8, agg::order_bgra>;
using tPixelFormat = agg::pixfmt_custom_blend_rgba<tBlender, agg::rendering_buffer>;

}  // namespace

void strokeSegment(UIA::Picture& picture, float x0, float y0, float x1, float y1, float width, std::uint32_t colour) {
    // A picture with no pixels or no area is left untouched.
    if (!picture.pixels() || picture.width() <= 0 || picture.height() <= 0)
        return;
    const GP::Point& origin = picture.origin();
    // Drawing coordinates are shifted by the origin into buffer pixels.
    agg::vertex_dist start(static_cast<double>(x0) + origin.x, static_cast<double>(y0) + origin.y);
    agg::vertex_dist end(static_cast<double>(x1) + origin.x, static_cast<double>(y1) + origin.y);
    // A segment of no length has no direction and strokes nothing.
    if (!start(end))
        return;
    const double length = start.dist;

    // The outline of one segment is its two caps; joins never arise.
    agg::math_stroke<agg::pod_bvector<agg::point_d, 6>> stroker;
    // This is the full stroke width; the canvas passes its scale here.
    stroker.width(width);
    stroker.line_cap(agg::butt_cap);
    stroker.line_join(agg::round_join);
    stroker.inner_join(agg::inner_round);
    stroker.miter_limit(4.0);
    stroker.inner_miter_limit(1.01);
    // Each cap starts its consumer afresh: one per end.
    agg::pod_bvector<agg::point_d, 6> startCap;
    agg::pod_bvector<agg::point_d, 6> endCap;
    // For a butt cap each call yields two corner points; the end cap is computed with the
    // direction reversed, so the four points taken in order trace the rectangle.
    stroker.calc_cap(startCap, start, end, length);
    stroker.calc_cap(endCap, end, start, length);

    agg::rasterizer_scanline_aa<> rasteriser;
    // With gamma_none, coverage is used linearly as alpha.
    rasteriser.gamma(agg::gamma_none());
    rasteriser.move_to_d(startCap[0].x, startCap[0].y);
    for (unsigned i = 1; i < startCap.size(); ++i)
        rasteriser.line_to_d(startCap[i].x, startCap[i].y);
    for (unsigned i = 0; i < endCap.size(); ++i)
        rasteriser.line_to_d(endCap[i].x, endCap[i].y);
    rasteriser.close_polygon();

    // The stride is width times 4, so the rows are read as tightly packed 32-bit pixels.
    agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(picture.pixels()),
                                 static_cast<unsigned>(picture.width()), static_cast<unsigned>(picture.height()),
                                 picture.width() * 4);
    tPixelFormat pixels(buffer, agg::comp_op_src_over);
    agg::renderer_base<tPixelFormat> renderer(pixels);
    // Kept inside the active clip as the one-pixel primitives are, so a widget
    // never draws outside the region being repainted.
    if (picture.clipActive()) {
        const GP::Rect& clip = picture.clip();
        if (clip.isEmpty())
            return;
        // Agg's clip box is inclusive, hence the -1 on the right and bottom edges, after shifting
        // by the origin.
        renderer.clip_box(clip.left + origin.x, clip.top + origin.y, clip.right - 1 + origin.x,
                          clip.bottom - 1 + origin.y);
    }
    agg::renderer_scanline_aa_solid<agg::renderer_base<tPixelFormat>> solid(renderer);
    // The colour is unpacked as alpha in the top byte, then red, green and blue; 0x80FF0000 is
    // half-opaque red.
    solid.color(agg::rgba8((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, colour >> 24));
    agg::scanline_u8 scanline;
    agg::render_scanlines(rasteriser, scanline, solid);
}

}  // namespace VM::VWL::DETAIL
