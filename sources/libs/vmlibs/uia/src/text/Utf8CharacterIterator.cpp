/*
 * Steps through UTF-8 text one character at a time: each next() call fills codePoints and length
 * for the character at the cursor and moves the cursor past it. The walk stops without a cursor,
 * at a NUL byte, or at end when one is set. A malformed byte gives one replacement code point and
 * one byte of progress. Composed mode reads a base character together with up to three following
 * combining marks, Decomposed mode splits a character into up to four code points, and any other
 * mode reports the character unchanged.
 */
#include "vm/uia/Utf8CharacterIterator.h"

#include <utf8proc.h>

#include <cstring>

namespace VM::UIA {

namespace {

// Only the U+0300 to U+036F block counts, so a mark from any other block ends the sequence.
bool isCombiningMark(utf8proc_int32_t c) { return c >= 0x0300 && c <= 0x036F; }

}  // namespace

bool Utf8CharacterIterator::next() {
    // Cleared on every call, so a false return carries no code point or length from the previous
    // character.
    std::memset(codePoints, 0, sizeof codePoints);
    length = 0;
    if (!cursor || *cursor == '\0' || (end && cursor >= end))
        return false;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(cursor);
    // With no end, -1 tells utf8proc to read up to the NUL terminator; with an end, only bytes
    // before end are decoded.
    const utf8proc_ssize_t available = end ? end - cursor : -1;
    utf8proc_int32_t first = 0;
    utf8proc_ssize_t used = utf8proc_iterate(bytes, available, &first);
    if (used <= 0) {
        // Malformed: step over one byte so every walk makes progress.
        codePoints[0] = kReplacement;
        length = 1;
        cursor += 1;
        return true;
    }
    utf8proc_ssize_t consumed = used;
    if (mode == Composed) {
        utf8proc_int32_t sequence[4] = {first, 0, 0, 0};
        utf8proc_ssize_t count = 1;
        // sequence holds four code points, so at most three marks join the base; a further mark
        // starts the next call's character.
        while (count < 4) {
            const utf8proc_ssize_t left = end ? available - consumed : -1;
            if (left == 0 || bytes[consumed] == 0)
                break;
            utf8proc_int32_t mark = 0;
            used = utf8proc_iterate(bytes + consumed, left, &mark);
            if (used <= 0 || !isCombiningMark(mark))
                break;
            sequence[count++] = mark;
            consumed += used;
        }
        codePoints[0] = static_cast<std::uint32_t>(first);
        // The composed result is written back into sequence and only its first code point is
        // reported, while length covers every mark consumed: e followed by U+0301 gives U+00E9
        // with length 3.
        if (count > 1 && utf8proc_normalize_utf32(
                             sequence, count, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE)) > 0)
            codePoints[0] = static_cast<std::uint32_t>(sequence[0]);
    } else if (mode == Decomposed) {
        utf8proc_int32_t decomposed[4] = {0, 0, 0, 0};
        const utf8proc_ssize_t n = utf8proc_decompose(
            bytes, used, decomposed, 4, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
        // A result over 4 means the buffer was too small, and a negative one is an error; in both
        // cases the undecomposed code point is kept.
        if (n > 0 && n <= 4)
            for (utf8proc_ssize_t i = 0; i < n; ++i)
                codePoints[i] = static_cast<std::uint32_t>(decomposed[i]);
        else
            codePoints[0] = static_cast<std::uint32_t>(first);
    } else {
        codePoints[0] = static_cast<std::uint32_t>(first);
    }
    // Counts bytes, including those of the absorbed marks.
    length = static_cast<std::int32_t>(consumed);
    cursor += consumed;
    return true;
}

}  // namespace VM::UIA
