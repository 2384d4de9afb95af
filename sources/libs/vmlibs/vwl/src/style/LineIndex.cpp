/*
 * Builds the index in two passes over the text: the first counts line ends so the vector is
 * reserved exactly, and the second records each line start. lineAt then binary-searches those
 * starts.
 */
#include "style/LineIndex.h"

#include <algorithm>

namespace VM::VWL::DETAIL {

namespace {

// Calls `found` with the position right after each line end, in text order.
template <class tFound>
void forEachLineStart(const char* begin, const char* end, tFound found) {
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r') {
            // CR LF is one line end: the LF is skipped so it is not counted again. For "a\r\nb"
            // there is a single start, at "b".
            if (p + 1 != end && p[1] == '\n')
                ++p;
            found(p + 1);
        } else if (*p == '\n') {
            found(p + 1);
        }
    }
}

}  // namespace

LineIndex::LineIndex(const char* begin, const char* end) {
    std::size_t count = 0;
    forEachLineStart(begin, end, [&count](const char*) { ++count; });
    m_lineStarts.reserve(count);
    forEachLineStart(begin, end, [this](const char* start) { m_lineStarts.push_back(start); });
}

std::uint64_t LineIndex::bytesFor(const char* begin, const char* end) {
    std::uint64_t count = 0;
    forEachLineStart(begin, end, [&count](const char*) { ++count; });
    // The vector's one block and its header.
    return count == 0 ? 0 : count * sizeof(const char*) + 16;
}

std::int32_t LineIndex::lineAt(const char* position) const {
    const auto passed = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position) - m_lineStarts.begin();
    return static_cast<std::int32_t>(passed) + 1;
}

}  // namespace VM::VWL::DETAIL
