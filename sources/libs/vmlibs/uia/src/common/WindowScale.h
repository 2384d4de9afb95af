#pragma once
// The two scales of a window: the DPI scale (the display's DPI over 96) and
// the content scale factor of painting (the DPI scale rounded up to a whole
// number). Both places that compute the factor use these, in floating point.

#include <cmath>
#include <cstdint>

namespace VM::UIA::DETAIL {

inline float dpiScaleOf(std::uint32_t dpi) { return static_cast<float>(dpi) / 96.0f; }
inline float scaleFactorOf(float dpiScale) { return std::ceil(dpiScale); }

}  // namespace VM::UIA::DETAIL
