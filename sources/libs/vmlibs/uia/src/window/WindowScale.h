#pragma once
// The two scales of a window: the DPI scale (the display's DPI over 96) and
// the content scale factor of painting (the DPI scale rounded up to a whole
// number). Both places that compute the factor use these, in floating point.
// Also the scale of raw relative mouse motion.

#include <cmath>
#include <cstdint>

namespace VM::UIA::DETAIL {

inline float dpiScaleOf(std::uint32_t dpi) { return static_cast<float>(dpi) / 96.0f; }
inline float scaleFactorOf(float dpiScale) { return std::ceil(dpiScale); }

// Raw mouse counts times this give relative motion; mouseSpeed is the system's 1 to 20.
inline double relativeMotionFactor(int mouseSpeed) { return std::pow(static_cast<double>(mouseSpeed), 1.747) * 0.019; }

}  // namespace VM::UIA::DETAIL
