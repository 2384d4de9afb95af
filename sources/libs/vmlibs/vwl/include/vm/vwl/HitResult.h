#pragma once
// What a hit test finds: the widget under the pointer, and whether it claimed
// the event through its accept operation rather than by being under it.

#include <memory>

namespace VM::VWL {

class Widget;

struct HitResult {
    bool claimed = false;
    std::shared_ptr<Widget> widget;
};

}  // namespace VM::VWL
