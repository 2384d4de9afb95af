#include "style/LineIndex.h"

#include <algorithm>

namespace VM::VWL::DETAIL {

LineIndex::LineIndex(const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r') {
            if (p + 1 != end && p[1] == '\n')
                ++p;
            m_lineStarts.push_back(p + 1);
        } else if (*p == '\n') {
            m_lineStarts.push_back(p + 1);
        }
    }
}

std::int32_t LineIndex::lineAt(const char* position) const {
    const auto passed = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), position) - m_lineStarts.begin();
    return static_cast<std::int32_t>(passed) + 1;
}

}  // namespace VM::VWL::DETAIL
