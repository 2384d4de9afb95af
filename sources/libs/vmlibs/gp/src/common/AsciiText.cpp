/*
 * Checks whether a byte range is plain 7-bit text without NUL, and sorts single characters into
 * ASCII letters and digits versus separators.
 */
#include "vm/gp/Text.h"

namespace VM::GP {

std::string asciiString(const char* text, std::size_t length) {
    std::string result;
    result.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // One NUL or high byte empties the whole result.
        if (byte == 0 || byte >= 0x80)
            return {};
        result.push_back(text[i]);
    }
    return result;
}

bool isWordSeparator(char c) { return !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')); }

}  // namespace VM::GP
