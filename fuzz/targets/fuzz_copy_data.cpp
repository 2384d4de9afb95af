// The reader of what a second instance forwards by WM_COPYDATA: the first byte picks the
// payload kind (even: a path in UTF-16, odd: a text in UTF-8), the rest is the payload, in
// a block of exactly its stated size so a read past it is reported. Both readers are held
// to a plain reading of their rule: the units before the first terminator, which must lie
// within the size and the cap, and must not be the first unit. A text read is also put to
// the URL test, which must answer as the URI-reference expression does; the expression,
// whose executor recurses per character, judges only texts short enough for it.

#include "application/ForwardedText.h"
#include "vm/uia/Url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>

namespace {

using namespace VM::UIA::DETAIL;

void check(bool condition) {
    if (!condition)
        std::abort();
}

std::optional<std::wstring> expectedPath(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0 || size % 2 != 0)
        return std::nullopt;
    std::wstring path;
    for (std::size_t i = 0; i < size / 2; ++i) {
        const unsigned unit = bytes[2 * i] | bytes[2 * i + 1] << 8;
        if (unit == 0)
            return path.empty() ? std::nullopt : std::optional<std::wstring>(path);
        if (path.size() == MaxForwardedPathUnits)
            return std::nullopt;
        path.push_back(static_cast<wchar_t>(unit));
    }
    return std::nullopt;
}

std::optional<std::string> expectedText(const std::uint8_t* bytes, std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0)
            return text.empty() ? std::nullopt : std::optional<std::string>(text);
        if (text.size() == MaxForwardedTextBytes)
            return std::nullopt;
        text.push_back(static_cast<char>(bytes[i]));
    }
    return std::nullopt;
}

constexpr std::size_t LongestTextForTheExpression = 512;

bool matchesUriReference(const std::string& text) {
    static const std::regex uriReference(R"(^(([^:\/?#]+):)?(//([^\/?#]*))?([^?#]*)(\?([^#]*))?(#(.*))?)",
                                         std::regex::ECMAScript);
    return std::regex_match(text, uriReference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool isPath = data[0] % 2 == 0;
    const std::size_t payloadSize = size - 1;
    std::unique_ptr<std::uint8_t[]> payload(new std::uint8_t[payloadSize ? payloadSize : 1]);
    for (std::size_t i = 0; i < payloadSize; ++i)
        payload[i] = data[1 + i];

    if (isPath)
        check(readForwardedPath(payload.get(), payloadSize) == expectedPath(payload.get(), payloadSize));
    else {
        const std::optional<std::string> text = readForwardedText(payload.get(), payloadSize);
        check(text == expectedText(payload.get(), payloadSize));
        if (text && text->size() <= LongestTextForTheExpression)
            check(VM::UIA::isUrl(text->c_str()) == matchesUriReference(*text));
        else if (text)
            (void)VM::UIA::isUrl(text->c_str());
    }
    return 0;
}
