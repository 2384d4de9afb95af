#pragma once
// The one UTF-8 decoding rule of the runtime services: that of Boost.Regex's
// u8_to_u32_iterator, bounded by the end of the text.

#include <cstddef>
#include <string>

namespace VM::GP::DETAIL {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes
};

// The code point starting at position (< text.size()). Throws std::out_of_range
// on a stray continuation byte, a sequence cut off by the end of the text, a
// surrogate, a value above U+10FFFF or an overlong form.
CodePoint decodeUtf8At(const std::string& text, std::size_t position);

}  // namespace VM::GP::DETAIL
