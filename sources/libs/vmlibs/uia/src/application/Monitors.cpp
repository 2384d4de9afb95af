/*
 * The monitor list is cached in file-level state and filled by refreshMonitors from the platform
 * back end. It is sorted left to right, or top to bottom when the arrangement is vertical, and the
 * union of the monitor rectangles is kept as the virtual desktop bounds. Queries refill an empty
 * list and then search it through DETAIL helpers that take the list explicitly. buildMonitorList
 * and clearMonitorList bracket the application's use through the built flag.
 */
#include "vm/uia/Monitors.h"

#include "application/MonitorsBackend.h"

#include <algorithm>
#include <cstdint>

namespace VM::UIA {

namespace {

// The user-interface thread builds and reads the list.
std::vector<MonitorInfo> monitors;
bool built = false;
bool vertical = false;
// Unions start from this rectangle, so the bounds always cover 0..1 on both axes.
GP::Rect bounds{0, 0, 1, 1};

// lo <= v <= hi as the unsigned differences compare.
bool inRange(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    // Casting to unsigned makes v < lo wrap to a huge value, so one comparison checks both ends,
    // inclusive. For example, with lo 100, hi 200 and v 50, the left side wraps to 4294967246,
    // which exceeds 100, so the result is false.
    return static_cast<std::uint32_t>(v) - static_cast<std::uint32_t>(lo) <=
           static_cast<std::uint32_t>(hi) - static_cast<std::uint32_t>(lo);
}

bool contains(const GP::Rect& r, GP::Point p) {
    // The rectangle is half-open on the right and bottom, so a point on the shared edge of two
    // side-by-side monitors belongs to the right-hand one.
    return !r.isEmpty() && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void refreshIfEmpty() {
    if (monitors.empty())
        refreshMonitors();
}

}  // namespace

namespace DETAIL {

bool isVerticalArrangement(const std::vector<MonitorInfo>& list) {
    std::int32_t p = -1;
    for (const MonitorInfo& m : list) {
        if (inRange(p, m.monitor.left, m.monitor.right))
            return true;
        // The arrangement is vertical when a monitor's horizontal span holds the previous
        // monitor's midpoint. Two 1920-wide monitors at x 0 and x 1920 give midpoint 960, which is
        // outside 1920..3840, so the arrangement is horizontal. Two monitors stacked at x 0 give
        // 960 inside 0..1920, so it is vertical.
        p = m.monitor.left + ((m.monitor.right - m.monitor.left) >> 1);
    }
    return false;
}

void sortMonitors(std::vector<MonitorInfo>& list, bool byTop) {
    std::sort(list.begin(), list.end(), [byTop](const MonitorInfo& a, const MonitorInfo& b) {
        return byTop ? a.monitor.top < b.monitor.top : a.monitor.left < b.monitor.left;
    });
}

MonitorInfo monitorAtIn(const std::vector<MonitorInfo>& list, GP::Point point) {
    for (const MonitorInfo& m : list)
        if (contains(m.monitor, point))
            return m;
    return MonitorInfo();
}

MonitorInfo nearestMonitorIn(const std::vector<MonitorInfo>& list, bool byTop, GP::Point point) {
    for (const MonitorInfo& m : list) {
        // A containing but invalid record ends this pass and falls through to the axis search.
        if (contains(m.monitor, point)) {
            if (m.valid)
                return m;
            break;
        }
    }
    for (const MonitorInfo& m : list) {
        // This finds the first monitor whose inclusive span on the sort axis holds the point's
        // coordinate.
        if (byTop ? inRange(point.y, m.monitor.top, m.monitor.bottom)
                  : inRange(point.x, m.monitor.left, m.monitor.right))
            return m;
    }
    if (list.empty())
        return MonitorInfo();
    const MonitorInfo& first = list.front();
    const MonitorInfo& last = list.back();
    // Before the first work area, or not past the last one's far edge: the first
    // monitor; past that edge (right of, or below, every monitor): the last.
    if (byTop)
        return point.y < first.work.top || point.y < last.work.bottom ? first : last;
    return point.x < first.work.left || point.x < last.work.right ? first : last;
}

void buildMonitorList() {
    // Repeated builds are no-ops. Queries still refill an emptied list themselves through
    // refreshIfEmpty.
    if (built)
        return;
    built = true;
    refreshMonitors();
}

void clearMonitorList() {
    if (!built)
        return;
    monitors.clear();
    built = false;
}

}  // namespace DETAIL

void refreshMonitors() {
    monitors.clear();
    bounds = GP::Rect{0, 0, 1, 1};
    std::vector<MonitorInfo> listed = DETAIL::enumerateMonitors();
    if (!listed.empty()) {
        for (const MonitorInfo& m : listed) {
            bounds.left = std::min(bounds.left, m.monitor.left);
            bounds.top = std::min(bounds.top, m.monitor.top);
            bounds.right = std::max(bounds.right, m.monitor.right);
            bounds.bottom = std::max(bounds.bottom, m.monitor.bottom);
        }
        // The sort axis matches the arrangement, so nearestMonitorIn scans along the same axis.
        vertical = DETAIL::isVerticalArrangement(listed);
        DETAIL::sortMonitors(listed, vertical);
        monitors = std::move(listed);
        return;
    }
    // The arrangement flag keeps its previous value.
    const MonitorInfo fallback = DETAIL::desktopFallbackMonitor();
    monitors.push_back(fallback);
    bounds = fallback.monitor;
}

MonitorInfo monitorAt(GP::Point point) {
    refreshIfEmpty();
    return DETAIL::monitorAtIn(monitors, point);
}

MonitorInfo nearestMonitor(GP::Point point) {
    refreshIfEmpty();
    return DETAIL::nearestMonitorIn(monitors, vertical, point);
}

MonitorInfo fullscreenMonitor() {
    refreshIfEmpty();
    GP::Rect r;
    // With several monitors, the center of the foreground window picks the monitor; for example, a
    // rectangle spanning 100..500 gives x 300. Otherwise the first monitor in sort order is
    // returned.
    if (monitors.size() > 1 && DETAIL::foregroundWindowRect(r))
        return nearestMonitor(GP::Point{r.left + ((r.right - r.left) >> 1), r.top + ((r.bottom - r.top) >> 1)});
    return monitors.front();
}

// No refresh happens here: this returns what the last refresh left, or 0,0,1,1 before any refresh.
GP::Rect virtualDesktopBounds() { return bounds; }

std::vector<MonitorInfo> monitorList() {
    refreshIfEmpty();
    return monitors;
}

}  // namespace VM::UIA
