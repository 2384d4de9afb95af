#pragma once
// What the event-timer manager takes from the platform back end.

#include "vm/uia/EventTimerManager.h"

#include <cstdint>
#include <memory>

namespace VM::UIA::DETAIL {

std::unique_ptr<AbstractEventTimerManagerOsBridge> makeEventTimerBridge(EventTimerManager& manager);

// The system time in 100-ns units.
std::int64_t systemTime100ns();

}  // namespace VM::UIA::DETAIL
