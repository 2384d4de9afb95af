#include "application/ForwardedText.h"

#include <cstring>

namespace VM::UIA::DETAIL {

// The units are little-endian UTF-16 as Windows sends them, read one by one so that the
// reader means the same wherever wchar_t is wider.
std::optional<std::wstring> readForwardedPath(const void* data, std::size_t size) {
    if (!data || size == 0 || size % 2 != 0)
        return std::nullopt;
    const std::size_t units = size / 2;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::wstring path;
    for (std::size_t i = 0; i < units && i <= MaxForwardedPathUnits; ++i) {
        const auto unit = static_cast<wchar_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (unit == L'\0') {
            if (i == 0)
                return std::nullopt;
            return path;
        }
        path.push_back(unit);
    }
    return std::nullopt;
}

std::optional<std::string> readForwardedText(const void* data, std::size_t size) {
    if (!data || size == 0)
        return std::nullopt;
    const auto* text = static_cast<const char*>(data);
    const std::size_t limit = size < MaxForwardedTextBytes + 1 ? size : MaxForwardedTextBytes + 1;
    const auto* end = static_cast<const char*>(std::memchr(text, '\0', limit));
    if (!end || end == text)
        return std::nullopt;
    return std::string(text, end);
}

}  // namespace VM::UIA::DETAIL
