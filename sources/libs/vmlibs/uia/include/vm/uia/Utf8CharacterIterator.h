#pragma once
// Walks UTF-8 text one user-visible character at a time.

#include <cstdint>

namespace VM::UIA {

struct Utf8CharacterIterator {
    enum Mode : std::int32_t {
        SingleCodePoint = 0,
        Composed = 1,    // a base and up to three combining marks, composed to one code point
        Decomposed = 2,  // one code point, canonically decomposed (at most 4)
    };
    static constexpr std::uint32_t kReplacement = 0xFFFD;

    // end null: the text ends at its NUL.
    Utf8CharacterIterator(const char* text, const char* end, std::int32_t mode = Composed)
        : cursor(text), end(end), mode(mode) {}

    // Decodes the character at the cursor and moves past it; false at the end
    // (null cursor, NUL byte or end of the range). A malformed byte is one
    // character U+FFFD of length 1.
    bool next();

    std::uint32_t codePoints[4] = {0, 0, 0, 0};
    const char* cursor;
    const char* end;
    std::int32_t length = 0;
    std::int32_t mode;
};

}  // namespace VM::UIA
