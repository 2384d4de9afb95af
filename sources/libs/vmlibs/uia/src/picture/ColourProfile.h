#pragma once
// A skin picture's embedded colour profile, looked at before Little CMS sees it:
// only the kinds a picture needs reach the library.

#include <lcms2.h>

#include <cstddef>
#include <cstdint>

namespace VM::UIA::DETAIL {

// Why a profile is not one of the simple kinds a skin picture may carry
// (matrix and curves, or a small table), or null when it is. Only the header
// and the tag table, and the tags a transform from `space` to sRGB reads, are
// looked at; nothing is allocated.
const char* skinProfileProblem(const std::uint8_t* bytes, std::size_t size, cmsColorSpaceSignature space);

}  // namespace VM::UIA::DETAIL
