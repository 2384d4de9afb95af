#pragma once
// The single-instance marker window of the first instance.

#include <windows.h>

namespace VM::UIA {

class Application;

// The marker's procedure: forwarded paths (10003) and texts (10006) become
// application events.
LRESULT CALLBACK copyDataWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace DETAIL {

// The application is going away: the marker stops handing it events.
void forgetMarkerApplication(Application* application);

}  // namespace DETAIL

}  // namespace VM::UIA
