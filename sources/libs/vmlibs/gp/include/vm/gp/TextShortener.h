#pragma once
// Fits a UTF-8 text into a width by one of ten modes. It knows nothing of
// fonts: each call brings the two measuring functions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace VM::GP {

class TextShortener {
public:
    // Modes.
    static constexpr std::int32_t Unchanged = 0;
    static constexpr std::int32_t EllipsisAtEnd = 1;
    static constexpr std::int32_t EllipsisAtStart = 2;
    static constexpr std::int32_t Path = 3;
    static constexpr std::int32_t PathWithFolderNames = 4;
    static constexpr std::int32_t RemoveVowels = 5;
    static constexpr std::int32_t Abbreviate = 6;
    static constexpr std::int32_t Replace = 7;
    static constexpr std::int32_t EllipsisInMiddle = 8;
    static constexpr std::int32_t BalancedMiddle = 9;

    // Width of a NUL-terminated UTF-8 text.
    using tTextWidthFunction = std::function<std::int32_t(const char* text)>;
    // Bytes of the longest beginning of the text whose width does not exceed `width`.
    using tFitLengthFunction = std::function<std::int32_t(const char* text, std::int32_t width)>;

    TextShortener() = default;
    TextShortener(std::int32_t mode, const char* ellipsis, std::size_t ellipsisLength);

    std::int32_t mode() const { return m_mode; }
    const std::string& ellipsis() const { return m_ellipsis; }

    // The replacements of mode 7, tried in key order; keys match without
    // regard to case.
    void setReplacement(const std::string& key, const std::string& replacement);

    // Throws std::bad_function_call when the mode needs a missing function and
    // std::out_of_range on invalid UTF-8.
    std::string& shorten(std::string& out, const char* text, std::size_t length, std::int32_t maxWidth,
                         const tTextWidthFunction& textWidth, const tFitLengthFunction& fitLength) const;

    // Mode 4 shows a path under `folder` as "[last folder name]" and the rest.
    // Throws on a folder that is not valid UTF-16.
    static void addPathPrefix(const std::wstring& folder);

private:
    std::int32_t m_mode = Unchanged;
    std::string m_ellipsis;
    std::map<std::string, std::string> m_replacements;
};

}  // namespace VM::GP
