#pragma once
// What the monitor list takes from the platform back end.

#include "vm/uia/Monitors.h"

#include <vector>

namespace VM::UIA::DETAIL {

// The monitors in enumeration order; empty when the system lists none.
std::vector<MonitorInfo> enumerateMonitors();
// One record built from the desktop and the taskbar, for a system that lists no monitor.
MonitorInfo desktopFallbackMonitor();
// The foreground window's rectangle; false when there is none.
bool foregroundWindowRect(GP::Rect& out);

}  // namespace VM::UIA::DETAIL
