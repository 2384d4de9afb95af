#pragma once
// The display monitors with their work areas, sorted left to right or, when they
// are stacked, top to bottom. Built at the application's init and on display changes.

#include "vm/gp/Geometry.h"

#include <vector>

namespace VM::UIA {

struct MonitorInfo {
    GP::Rect monitor;  // virtual-screen coordinates
    GP::Rect work;
    bool valid = false;  // false only in the empty record of a failed look-up
};

// Rebuilds the list and the virtual desktop bounds.
void refreshMonitors();
// The monitor that contains the point, or an empty record.
MonitorInfo monitorAt(GP::Point point);
// The monitor that contains the point, else the nearest by the arrangement.
MonitorInfo nearestMonitor(GP::Point point);
// The monitor of the foreground window, else the first.
MonitorInfo fullscreenMonitor();
// The smallest rectangle that holds every monitor and (0, 0, 1, 1).
GP::Rect virtualDesktopBounds();
// A copy of the current list (refreshed first when empty).
std::vector<MonitorInfo> monitorList();

namespace DETAIL {

// The arrangement test over monitors in enumeration order: true (stacked) when a
// monitor's horizontal range holds the centre of the one before it, or -1 for the first.
bool isVerticalArrangement(const std::vector<MonitorInfo>& monitors);
// Ascending by top edge when vertical, else by left edge.
void sortMonitors(std::vector<MonitorInfo>& monitors, bool vertical);
MonitorInfo monitorAtIn(const std::vector<MonitorInfo>& monitors, GP::Point point);
MonitorInfo nearestMonitorIn(const std::vector<MonitorInfo>& monitors, bool vertical, GP::Point point);

// The application's init and exit: the first build, and emptying.
void buildMonitorList();
void clearMonitorList();

}  // namespace DETAIL

}  // namespace VM::UIA
