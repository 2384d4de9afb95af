#pragma once
// The process-wide table of the 17 standard cursors, loaded by the layer's start-up.

#include <cstdint>

struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;

namespace VM::UIA {

constexpr std::int32_t StandardCursorCount = 17;

// Indexes 0 to 16 only; null entries mean no cursor (index 12, or before the load).
extern HCURSOR standardCursors[StandardCursorCount];

// Once until released; the handles are shared system cursors, never destroyed.
void loadStandardCursors();
void releaseStandardCursors();

}  // namespace VM::UIA
