#pragma once
// The steps of a drag over one of our windows, as its drop target calls them;
// they send the drag events and keep the process-wide drag state.

#include <cstdint>

namespace VM::UIA {
class EventTarget;
class WindowBase;
struct DragEventData;
}  // namespace VM::UIA

namespace VM::UIA::DETAIL {

// Entered or moved: 1300 to the window (self is the same window, as an
// internal drag names its source). True when the window takes the drag; the
// record's effect is then the answer for OLE.
bool dragOverStep(EventTarget& window, const WindowBase* self, DragEventData& data);
// Left: 1303 to whoever accepted and to the listeners.
void dragLeaveStep();
// Dropped: 1301 to whoever accepted, with the effect accepted last; the
// record's effect becomes that effect.
void dropStep(DragEventData& data);
// A drag we started ended with the result: 1304 to its source and listeners.
void dragFinishedStep(std::int32_t result);

}  // namespace VM::UIA::DETAIL
