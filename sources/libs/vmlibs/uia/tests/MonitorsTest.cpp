/*
 * Checks the monitor helpers in three layers. Hand-built lists exercise the pure arrangement test,
 * the sort, and the point lookups in the DETAIL namespace. The lookups expect the list to be
 * sorted along the orientation that the arrangement test reports. The last test refreshes the live
 * list before reading it, and needs a single-screen display.
 */
#include "vm/uia/Monitors.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using VM::GP::Point;
using VM::GP::Rect;
using VM::UIA::MonitorInfo;

// Builds a monitor marked valid. The first two tests compare only the monitor rectangle, so the
// shortened work area matters only where containment is checked.
MonitorInfo monitor(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    // Work areas a taskbar's height shorter, so work and monitor edges differ.
    return MonitorInfo{Rect{left, top, right, bottom}, Rect{left, top, right, bottom - 40}, true};
}

// Each case feeds the enumerated order to the arrangement test, then sorts a copy by the expected
// orientation and reads back the matching edge.
TEST(Monitors, ArrangementTestAndSortOverRectangles) {
    const struct {
        const char* name;
        std::vector<MonitorInfo> enumerated;
        bool vertical;
        std::vector<std::int32_t> sortedEdges;  // left or top edges after the sort
    } cases[] = {
        {"one monitor", {monitor(0, 0, 1920, 1080)}, false, {0}},
        {"side by side, right one first", {monitor(1920, 0, 3840, 1080), monitor(0, 0, 1920, 1080)}, false, {0, 1920}},
        {"three in a row",
         {monitor(0, 0, 100, 100), monitor(-300, 0, -100, 100), monitor(100, 0, 300, 100)},
         false,
         {-300, 0, 100}},
        {"second one above, overlapping horizontally",
         {monitor(0, 0, 1920, 1080), monitor(200, -1080, 2120, 0)},
         true,
         {-1080, 0}},
        {"stacked exactly", {monitor(0, 1080, 1920, 2160), monitor(0, 0, 1920, 1080)}, true, {0, 1080}},
        {"first one's range includes x = -1", {monitor(-1920, 0, 0, 1080), monitor(0, 0, 1920, 1080)}, true, {0, 0}},
        {"first one starts right of -1", {monitor(0, 0, 1920, 1080), monitor(-1920, 0, 0, 1080)}, false, {-1920, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.vertical, VM::UIA::DETAIL::isVerticalArrangement(c.enumerated));
        // The cases are const and their enumerated order is the arrangement test's input, so the
        // sort works on a copy.
        std::vector<MonitorInfo> sorted = c.enumerated;
        VM::UIA::DETAIL::sortMonitors(sorted, c.vertical);
        std::vector<std::int32_t> edges;
        // The edge compared is top when vertical and left otherwise, matching the key the sort was
        // asked to use.
        for (const MonitorInfo& m : sorted)
            edges.push_back(c.vertical ? m.monitor.top : m.monitor.left);
        EXPECT_EQ(c.sortedEdges, edges);
    }
}

// The gapped row leaves x from 1920 to 2560 covered by no monitor, so lookups there must fall back
// to the nearest one.
TEST(Monitors, LookUpsInASortedList) {
    const std::vector<MonitorInfo> row = {monitor(0, 0, 1920, 1080), monitor(1920, 0, 3840, 1080)};
    const std::vector<MonitorInfo> column = {monitor(0, -1080, 1920, 0), monitor(0, 0, 1920, 1080)};
    const std::vector<MonitorInfo> gapped = {monitor(0, 0, 1920, 1080), monitor(2560, 0, 4480, 1080)};
    const struct {
        const char* name;
        const std::vector<MonitorInfo>* list;
        bool vertical;
        Point point;
        std::int32_t at;       // index monitorAt finds, -1 for none
        std::int32_t nearest;  // index nearestMonitor gives
    } cases[] = {
        {"inside the left", &row, false, {100, 100}, 0, 0},
        {"inside the right", &row, false, {3000, 500}, 1, 1},
        {"right edge is outside", &row, false, {3840, 10}, -1, 1},
        {"below the left one", &row, false, {500, 5000}, -1, 0},
        {"left of everything", &row, false, {-50, 10}, -1, 0},
        {"right of everything", &row, false, {9000, 10}, -1, 1},
        {"in a gap before the last", &gapped, false, {2000, 10}, -1, 0},
        {"inside the upper", &column, true, {10, -10}, 0, 0},
        {"beside the lower", &column, true, {5000, 500}, -1, 1},
        {"above everything", &column, true, {10, -5000}, -1, 0},
        {"below everything", &column, true, {10, 5000}, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A miss must come back invalid and with an empty rectangle, not as a copy of some list
        // entry.
        const MonitorInfo at = VM::UIA::DETAIL::monitorAtIn(*c.list, c.point);
        if (c.at < 0) {
            EXPECT_FALSE(at.valid);
            EXPECT_EQ(Rect(), at.monitor);
        } else {
            EXPECT_TRUE(at.valid);
            EXPECT_EQ((*c.list)[c.at].monitor, at.monitor);
        }
        // nearestMonitorIn also needs the orientation, because it searches along the axis the list
        // is sorted by.
        const MonitorInfo nearest = VM::UIA::DETAIL::nearestMonitorIn(*c.list, c.vertical, c.point);
        EXPECT_EQ((*c.list)[c.nearest].monitor, nearest.monitor);
    }
}

// The expected values rest on the test display having exactly one screen at the origin, as under
// Xvfb.
TEST(Monitors, TheLiveListUnderXvfbHasOneMonitorTheSizeOfTheScreen) {
    // The refresh comes first so the list reflects the current display before any read.
    VM::UIA::refreshMonitors();
    const std::vector<MonitorInfo> list = VM::UIA::monitorList();
    ASSERT_EQ(1u, list.size());
    const Rect screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    EXPECT_EQ(screen, list[0].monitor);
    EXPECT_TRUE(list[0].valid);
    // Only containment is checked for the work area, because a taskbar may or may not shorten it.
    EXPECT_TRUE(screen.contains(list[0].work));
    EXPECT_EQ(screen, VM::UIA::virtualDesktopBounds());
    EXPECT_EQ(screen, VM::UIA::monitorAt(Point{10, 10}).monitor);
    // A point far outside every monitor still resolves, and with one screen it can only be that
    // screen.
    EXPECT_EQ(screen, VM::UIA::nearestMonitor(Point{-500, 99999}).monitor);
    EXPECT_EQ(screen, VM::UIA::fullscreenMonitor().monitor);
}

}  // namespace
