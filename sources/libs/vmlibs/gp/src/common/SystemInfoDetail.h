#pragma once

#include <cstdint>

namespace VM::GP {

namespace DETAIL {

// 0 English, 1 French, 2 German, 3 Japanese, 4 Spanish, 6 Italian, 5 any other.
std::int32_t languageIndex(unsigned languageId);

// The greatest value that the test accepts, found by doubling then bisecting;
// 0 when it does not accept 1. The test must be monotonic.
template <typename Accepts>
std::int32_t greatestAccepted(Accepts accepts) {
    if (!accepts(1))
        return 0;
    std::int32_t low = 1, high = 2;
    while (high < (1 << 30) && accepts(high)) {
        low = high;
        high *= 2;
    }
    // accepts(low) holds, accepts(high) does not (or high is the cap).
    while (high - low > 1) {
        const std::int32_t middle = low + (high - low) / 2;
        if (accepts(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}

}  // namespace DETAIL

}  // namespace VM::GP
