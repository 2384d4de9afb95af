#pragma once
// Clipboard blocks built byte by byte, as another program would lay them out.

#include <cstdint>
#include <string>
#include <vector>

namespace UiaTest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes le32(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

// UTF-16 little-endian, without a terminator.
inline Bytes wide(const std::wstring& text) {
    Bytes bytes;
    for (wchar_t c : text) {
        bytes.push_back(std::uint8_t(c));
        bytes.push_back(std::uint8_t(c >> 8));
    }
    return bytes;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A DROPFILES header: names offset, point (0, 0), fNC 0, wide flag.
inline Bytes dropFilesHeader(std::uint32_t namesOffset, bool wideNames = true) {
    return le32(namesOffset) + le32(0) + le32(0) + le32(0) + le32(wideNames ? 1 : 0);
}

}  // namespace UiaTest
