/*
 * Single-bit masks for the 32-bit flags word that Widget keeps in m_flags, starts from Initial and
 * tests with hasFlag.
 */
#pragma once
// The bits of a widget's flags word.

#include <cstdint>

namespace VM::VWL {

// Each constant is a distinct single bit, so masks can be ORed together and one flag tested with a
// bitwise AND without touching the others.
struct WidgetFlags {
    static constexpr std::uint32_t Visible = 0x1;
    static constexpr std::uint32_t Live = 0x2;
    static constexpr std::uint32_t AncestorsVisible = 0x4;
    static constexpr std::uint32_t Drawable = 0x8;
    static constexpr std::uint32_t Enabled = 0x10;
    static constexpr std::uint32_t ParentEnabled = 0x20;
    static constexpr std::uint32_t Selected = 0x40;
    static constexpr std::uint32_t RepaintOnHover = 0x80;
    static constexpr std::uint32_t Focusable = 0x100;
    static constexpr std::uint32_t HoverDuringCapture = 0x200;
    static constexpr std::uint32_t AcceptsInput = 0x400;
    static constexpr std::uint32_t FixedPosition = 0x800;
    static constexpr std::uint32_t RelayoutOnInvalidate = 0x1000;
    static constexpr std::uint32_t PaintBeforeChildren = 0x2000;
    static constexpr std::uint32_t PaintAfterChildren = 0x4000;
    static constexpr std::uint32_t GeometryChanged = 0x8000;
    static constexpr std::uint32_t OpaqueClip = 0x20000;
    static constexpr std::uint32_t OpaqueContent = 0x40000;
    static constexpr std::uint32_t Restyle = 0x80000;
    static constexpr std::uint32_t WantsPostPaint = 0x100000;
    static constexpr std::uint32_t ClipChanged = 0x200000;

    // The flags a new widget starts with: 0x1+0x4+0x8+0x10+0x20+0x1000+0x2000+0x80000 gives
    // 0x8303D.
    static constexpr std::uint32_t Initial = Visible | AncestorsVisible | Drawable | Enabled | ParentEnabled |
                                             RelayoutOnInvalidate | PaintBeforeChildren | Restyle;
    // Fails the build if a member of Initial changes value, or one is added or dropped, so the
    // starting set stays as written.
    static_assert(Initial == 0x8303D);
};

}  // namespace VM::VWL
