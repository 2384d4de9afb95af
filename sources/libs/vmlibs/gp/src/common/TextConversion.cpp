#include "vm/gp/Text.h"

#include <boost/locale/encoding_utf.hpp>
#include <boost/system/system_error.hpp>

#include <codecvt>
#include <cwchar>
#include <locale>

namespace VM::GP {

// Lenient family: Boost.Locale's UTF conversion in skip mode drops every
// ill-formed or cut-off sequence without a replacement character.

std::wstring utf8ToUtf16(const std::string& text) {
    return boost::locale::conv::utf_to_utf<wchar_t>(text.data(), text.data() + text.size(), boost::locale::conv::skip);
}

std::string utf16ToUtf8(const std::wstring& text) { return utf16ToUtf8(text.data(), text.size()); }

std::string utf16ToUtf8(const wchar_t* text) {
    if (!text)
        return {};
    return utf16ToUtf8(text, std::wcslen(text));
}

std::string utf16ToUtf8(const wchar_t* text, std::size_t length) {
    if (!text || length == 0)
        return {};
    return boost::locale::conv::utf_to_utf<char>(text, text + length, boost::locale::conv::skip);
}

std::string sanitizeUtf8(const std::string& text) {
    return boost::locale::conv::utf_to_utf<char>(text.data(), text.data() + text.size(), boost::locale::conv::skip);
}

// Strict family: for file paths, where a silently altered name would address
// another file.

namespace {

using CodeConversion = std::codecvt<wchar_t, char, std::mbstate_t>;

// codecvt_utf8_utf16 is deprecated since C++17 but has no standard successor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
const std::locale& pathLocale() {
    static const std::locale locale(std::locale::classic(), new std::codecvt_utf8_utf16<wchar_t>);
    return locale;
}
#pragma GCC diagnostic pop

[[noreturn]] void throwConversionError(const char* what) {
    throw boost::system::system_error(boost::system::errc::make_error_code(boost::system::errc::illegal_byte_sequence),
                                      what);
}

// The facet passes UTF-8-encoded surrogates (ED A0..BF xx) through as UTF-16
// units, lone or paired; they are not UTF-8 and must not become path units.
bool hasEncodedSurrogate(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) == 0xED && static_cast<unsigned char>(text[i + 1]) >= 0xA0)
            return true;
    }
    return false;
}

}  // namespace

std::wstring utf8ToUtf16Strict(const std::string& text) {
    if (text.empty())
        return {};
    if (hasEncodedSurrogate(text))
        throwConversionError("boost::filesystem::path codecvt to wstring");
    const auto& conversion = std::use_facet<CodeConversion>(pathLocale());
    // A UTF-8 byte never yields more than one UTF-16 unit.
    std::wstring result(text.size(), L'\0');
    std::mbstate_t state{};
    const char* const end = text.data() + text.size();
    const char* fromNext = nullptr;
    wchar_t* toNext = nullptr;
    const auto status =
        conversion.in(state, text.data(), end, fromNext, &result[0], &result[0] + result.size(), toNext);
    if (status != std::codecvt_base::ok || fromNext != end)
        throwConversionError("boost::filesystem::path codecvt to wstring");
    result.resize(static_cast<std::size_t>(toNext - result.data()));
    return result;
}

std::string utf16ToUtf8Strict(const std::wstring& text) {
    if (text.empty())
        return {};
    const auto& conversion = std::use_facet<CodeConversion>(pathLocale());
    // A UTF-16 unit never yields more than three UTF-8 bytes.
    std::string result(text.size() * 3, '\0');
    std::mbstate_t state{};
    const wchar_t* const end = text.data() + text.size();
    const wchar_t* fromNext = nullptr;
    char* toNext = nullptr;
    const auto status =
        conversion.out(state, text.data(), end, fromNext, &result[0], &result[0] + result.size(), toNext);
    if (status != std::codecvt_base::ok || fromNext != end)
        throwConversionError("boost::filesystem::path codecvt to string");
    result.resize(static_cast<std::size_t>(toNext - result.data()));
    return result;
}

}  // namespace VM::GP
