#pragma once
// A skin picture's embedded colour profile, read by the parts of Little CMS a
// picture needs: the profile is looked at here before the library sees it, and
// the library's memory for it is counted by the skin's meter.

#include "vm/uia/InputMeter.h"

#include <lcms2.h>

#include <cstddef>
#include <cstdint>

namespace VM::UIA::DETAIL {

// Why a profile is not one of the simple kinds a skin picture may carry
// (matrix and curves, or a small table), or null when it is. Only the header
// and the tag table, and the tags a transform from `space` to sRGB reads, are
// looked at; nothing is allocated.
const char* skinProfileProblem(const std::uint8_t* bytes, std::size_t size, cmsColorSpaceSignature space);

// A Little CMS context whose allocations are counted by a meter for as long
// as they are held, never refused: a refusal inside the library reaches paths
// it may not survive, so what it may take is charged before it is called.
class MeteredColourContext {
public:
    explicit MeteredColourContext(InputMeter& meter);
    ~MeteredColourContext();
    MeteredColourContext(const MeteredColourContext&) = delete;
    MeteredColourContext& operator=(const MeteredColourContext&) = delete;

    // Null when the context could not be made.
    cmsContext get() const { return m_context; }

private:
    cmsContext m_context = nullptr;
};

}  // namespace VM::UIA::DETAIL
