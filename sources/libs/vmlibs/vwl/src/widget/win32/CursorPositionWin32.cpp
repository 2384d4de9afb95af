/*
 * Moves the system cursor to a screen point through Win32.
 */
#include "widget/CursorPosition.h"

#include <windows.h>

namespace VM::VWL::DETAIL {

void setCursorPosition(const GP::Point& screen) { SetCursorPos(screen.x, screen.y); }

}  // namespace VM::VWL::DETAIL
