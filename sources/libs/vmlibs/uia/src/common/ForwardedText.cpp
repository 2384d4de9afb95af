/*
 * Reads a path or a text that another process forwarded as raw bytes. Either is accepted only up
 * to its first terminator within a size cap, and never when it is empty.
 */
#include "common/ForwardedText.h"

#include <cstring>

namespace VM::UIA::DETAIL {

std::optional<std::wstring> readForwardedPath(const void* data, std::size_t size) {
    static_assert(sizeof(wchar_t) == 2, "forwarded paths are UTF-16");
    if (!data || size == 0 || size % 2 != 0)
        return std::nullopt;
    const std::size_t units = size / 2;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // At most MaxForwardedPathUnits + 1 units are read, and memcpy copes with unaligned data. Six
    // bytes holding a, b and a zero unit yield "ab".
    for (std::size_t i = 0; i < units && i <= MaxForwardedPathUnits; ++i) {
        wchar_t unit;
        std::memcpy(&unit, bytes + 2 * i, 2);
        if (unit == L'\0') {
            if (i == 0)
                return std::nullopt;
            std::wstring path(i, L'\0');
            std::memcpy(&path[0], bytes, 2 * i);
            return path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> readForwardedText(const void* data, std::size_t size) {
    if (!data || size == 0)
        return std::nullopt;
    const auto* text = static_cast<const char*>(data);
    // The terminator may sit at most at index MaxForwardedTextBytes, so the longest text kept has
    // that many bytes.
    const std::size_t limit = size < MaxForwardedTextBytes + 1 ? size : MaxForwardedTextBytes + 1;
    const auto* end = static_cast<const char*>(std::memchr(text, '\0', limit));
    if (!end || end == text)
        return std::nullopt;
    return std::string(text, end);
}

}  // namespace VM::UIA::DETAIL
