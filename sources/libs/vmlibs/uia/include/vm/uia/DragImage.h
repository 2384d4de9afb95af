#pragma once
// The picture shown under the cursor during a drag, and where the cursor
// holds it.

#include "vm/gp/Geometry.h"

#include <memory>

namespace VM::UIA {

class Picture;

struct DragImage {
    std::shared_ptr<Picture> picture;
    GP::Point hotSpot;
};

}  // namespace VM::UIA
