#pragma once
// Fonts described and drawn, for the font tests of uia and of the toolkit.

#include "vm/gp/Geometry.h"
#include "vm/uia/Font.h"
#include "vm/uia/Picture.h"

#include <cstdint>
#include <vector>

namespace FontTest {

inline VM::UIA::FontDescription sized(int size, int flags = 0) {
    VM::UIA::FontDescription description;
    description.size = size;
    description.styleFlags = flags;
    return description;
}

// The pixels of a text drawn black in a 120 x 60 picture, at its top left
// unless told otherwise: aligned by the flags in a box whose top is `top`.
inline std::vector<std::uint32_t> drawn(const VM::UIA::Font& font, const char* text,
                                        int flags = VM::UIA::TextAlignment::Left | VM::UIA::TextAlignment::Top,
                                        int top = 0) {
    VM::UIA::Picture picture;
    picture.resize(120, 60, true);
    picture.fill(0);
    font.drawText(picture, VM::GP::Rect{0, top, 120, top + 60}, text, -1, 0xFF000000u, flags, 0);
    return std::vector<std::uint32_t>(picture.pixels(), picture.pixels() + 120 * 60);
}

}  // namespace FontTest
