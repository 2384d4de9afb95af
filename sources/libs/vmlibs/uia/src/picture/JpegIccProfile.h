#pragma once
// The ICC profile embedded in a JPEG: "ICC_PROFILE\0", a 1-based sequence
// number and a marker count, then a piece of the profile, in APP2 markers.

#include <cstdint>
#include <vector>

namespace VM::UIA::DETAIL {

struct IccMarker {
    const std::uint8_t* data;
    std::size_t length;
};

// The pieces joined in sequence order; empty when the set is inconsistent
// (counts differ, a number is 0, too large, repeated or missing).
std::vector<std::uint8_t> assembleIccProfile(const std::vector<IccMarker>& app2Markers);

}  // namespace VM::UIA::DETAIL
