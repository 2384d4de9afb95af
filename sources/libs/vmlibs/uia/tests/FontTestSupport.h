#pragma once
// Fonts described and drawn, for the font tests.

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

// The pixels of a text drawn black at the top left of a 120 x 60 picture.
inline std::vector<std::uint32_t> drawn(const VM::UIA::Font& font, const char* text) {
    VM::UIA::Picture picture;
    picture.resize(120, 60, true);
    picture.fill(0);
    font.drawText(picture, VM::GP::Rect{0, 0, 120, 60}, text, -1, 0xFF000000u,
                  VM::UIA::TextAlignment::Left | VM::UIA::TextAlignment::Top, 0);
    return std::vector<std::uint32_t>(picture.pixels(), picture.pixels() + 120 * 60);
}

}  // namespace FontTest
