#pragma once
// Line numbers of positions in a text, from where its line ends lie. A line
// end is CR LF, CR alone or LF alone. Asking by position, rather than counting
// line ends as a parser consumes them, stays right when the parser gives
// input back and consumes it again.

#include <cstdint>
#include <vector>

namespace VM::VWL::DETAIL {

class LineIndex {
public:
    LineIndex(const char* begin, const char* end);

    // What an index of this text holds on the heap.
    static std::uint64_t bytesFor(const char* begin, const char* end);

    // 1 for the first line; a position right after a line end is on the next line.
    std::int32_t lineAt(const char* position) const;

private:
    // The position right after each line end, in text order.
    std::vector<const char*> m_lineStarts;
};

}  // namespace VM::VWL::DETAIL
