#pragma once
// Little CMS's memory for a skin's colour profiles, counted by the skin's meter.

#include "vm/uia/InputMeter.h"

#include <lcms2.h>

namespace VM::UIA::DETAIL {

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
