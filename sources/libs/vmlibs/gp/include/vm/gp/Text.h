#pragma once
// UTF-8 is the text of every library; these convert at the edges and search it.

#include <cstddef>
#include <string>

namespace VM::GP {

// Lenient: ill-formed sequences are dropped, never an error.
std::wstring utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::wstring& text);
std::string utf16ToUtf8(const wchar_t* text);
std::string utf16ToUtf8(const wchar_t* text, std::size_t length);
std::string sanitizeUtf8(const std::string& text);

// Strict, for file paths: throw boost::system::system_error on malformed input.
std::wstring utf8ToUtf16Strict(const std::string& text);
std::string utf16ToUtf8Strict(const std::wstring& text);

// The whole text when it is 7-bit without NUL, otherwise empty.
std::string asciiString(const char* text, std::size_t length);

// Code-point walks; throw std::out_of_range on invalid UTF-8. An offset past
// the end of the text gives 0 and npos.
std::size_t utf8CommonPrefixLength(const std::string& text, const std::string& other, std::size_t offset,
                                   bool caseSensitive);
std::size_t utf8FindNoCase(const std::string& text, const std::string& pattern, std::size_t offset);

// Anything but an ASCII letter or digit.
bool isWordSeparator(char c);

}  // namespace VM::GP
