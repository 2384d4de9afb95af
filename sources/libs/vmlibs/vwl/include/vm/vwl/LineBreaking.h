#pragma once
// Where a multi-line text breaks into lines that fit a width, measured with
// the font's own advances.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VM::UIA {
class Font;
}

namespace VM::VWL::DETAIL {

// The byte position of every line start, then one entry for the end of the
// text; a line keeps its line feed and the break characters that end it. The
// font's scale is the device scale s; widths are compared in points
// (device pixels / s). A character that overflows an empty line stays on it.
std::vector<std::size_t> breakLines(const std::string& text, std::int32_t contentWidth, const UIA::Font& font,
                                    float scale);

}  // namespace VM::VWL::DETAIL
