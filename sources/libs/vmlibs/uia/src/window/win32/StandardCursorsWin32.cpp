/*
 * Loads the system cursors into a shared table indexed like StandardCursors, once until
 * releaseStandardCursors clears it.
 */
#include "vm/uia/StandardCursors.h"

#include <windows.h>

namespace VM::UIA {

HCURSOR standardCursors[StandardCursorCount] = {};

namespace {

bool loaded = false;

// Index 12 is no cursor at all.
const LPCWSTR cursorIds[StandardCursorCount] = {
    IDC_ARROW,  IDC_CROSS,   IDC_HAND, IDC_IBEAM, IDC_NO,   IDC_SIZEALL, IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE,
    IDC_SIZEWE, IDC_UPARROW, IDC_WAIT, nullptr,   IDC_HAND, IDC_HAND,    IDC_ARROW,    IDC_ARROW,
};

}  // namespace

void loadStandardCursors() {
    if (loaded)
        return;
    for (int i = 0; i < StandardCursorCount; ++i)
        standardCursors[i] = cursorIds[i] ? LoadCursorW(nullptr, cursorIds[i]) : nullptr;
    loaded = true;
}

void releaseStandardCursors() {
    // These are shared system cursors, so releasing only forgets the handles, and the next load
    // fetches them again.
    for (HCURSOR& cursor : standardCursors)
        cursor = nullptr;
    loaded = false;
}

}  // namespace VM::UIA
