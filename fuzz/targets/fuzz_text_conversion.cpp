// UTF-8 to UTF-16 and back, strict and lenient. The input is taken once as UTF-8 bytes and
// once as UTF-16 units (little-endian pairs). Checked against an independent reading of
// well-formed UTF-8 and UTF-16:
// - strict conversion succeeds exactly on well-formed text, and its round trip is exact;
// - lenient conversion always gives well-formed text, exact for well-formed input;
// - UTF-16 input lies in a block of exactly its length, so a read past it is reported.
// wchar_t holds 32 bits here: the strict family still speaks UTF-16 units, the lenient one
// UTF-32, so lenient UTF-16 checks stop at text without surrogates.

#include "vm/gp/Text.h"

#include <boost/system/system_error.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Well-formed UTF-8 as the Unicode standard's table of byte sequences defines it.
bool isWellFormedUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned b = *p;
        std::size_t n = 0;
        unsigned low = 0x80, high = 0xBF;
        if (b < 0x80)
            n = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            n = 1;
        else if (b == 0xE0) {
            n = 2;
            low = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
            n = 2;
        else if (b == 0xED) {
            n = 2;
            high = 0x9F;
        } else if (b == 0xF0) {
            n = 3;
            low = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3)
            n = 3;
        else if (b == 0xF4) {
            n = 3;
            high = 0x8F;
        } else
            return false;
        if (std::size_t(end - p) < n + 1)
            return false;
        for (std::size_t i = 1; i <= n; ++i) {
            const unsigned c = p[i];
            if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
                return false;
        }
        p += n + 1;
    }
    return true;
}

bool isWellFormedUtf16(const std::wstring& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const unsigned u = static_cast<unsigned>(units[i]);
        if (u >= 0xDC00 && u <= 0xDFFF)
            return false;
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == units.size())
                return false;
            const unsigned next = static_cast<unsigned>(units[++i]);
            if (next < 0xDC00 || next > 0xDFFF)
                return false;
        }
    }
    return true;
}

bool hasSurrogate(const std::wstring& units) {
    for (wchar_t u : units)
        if (static_cast<unsigned>(u) >= 0xD800 && static_cast<unsigned>(u) <= 0xDFFF)
            return true;
    return false;
}

template <typename Convert>
auto strictly(Convert convert) -> std::optional<decltype(convert())> {
    try {
        return convert();
    } catch (const boost::system::system_error&) {
        return std::nullopt;
    }
}

void fromUtf8(const std::string& text) {
    const bool wellFormed = isWellFormedUtf8(text);

    const auto strict = strictly([&] { return VM::GP::utf8ToUtf16Strict(text); });
    check(strict.has_value() == wellFormed);
    if (strict) {
        check(isWellFormedUtf16(*strict));
        const auto back = strictly([&] { return VM::GP::utf16ToUtf8Strict(*strict); });
        check(back && *back == text);
    }

    const std::string clean = VM::GP::sanitizeUtf8(text);
    check(isWellFormedUtf8(clean));
    check(!wellFormed || clean == text);
    check(VM::GP::sanitizeUtf8(clean) == clean);
    const std::wstring lenient = VM::GP::utf8ToUtf16(text);
    check(VM::GP::utf16ToUtf8(lenient) == clean);
}

void fromUtf16(const std::uint8_t* data, std::size_t size) {
    const std::size_t count = size / 2;
    // Exactly `count` units on the heap: a read past them is reported.
    std::unique_ptr<wchar_t[]> block(new wchar_t[count ? count : 1]);
    for (std::size_t i = 0; i < count; ++i)
        block[i] = static_cast<wchar_t>(data[2 * i] | data[2 * i + 1] << 8);
    const std::wstring units(block.get(), count);

    const std::string lenient = VM::GP::utf16ToUtf8(block.get(), count);
    check(isWellFormedUtf8(lenient));
    if (!hasSurrogate(units))
        check(VM::GP::utf8ToUtf16(lenient) == units);

    const auto strict = strictly([&] { return VM::GP::utf16ToUtf8Strict(units); });
    check(strict.has_value() == isWellFormedUtf16(units));
    if (strict) {
        check(isWellFormedUtf8(*strict));
        const auto back = strictly([&] { return VM::GP::utf8ToUtf16Strict(*strict); });
        check(back && *back == units);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    fromUtf16(data, size);
    return 0;
}
