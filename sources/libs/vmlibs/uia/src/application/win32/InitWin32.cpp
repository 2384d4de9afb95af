/*
 * init runs its steps once until exit: key tables, window classes, cursors, then asynchronous
 * event targets. A failed step calls exit, which undoes every step whatever point init reached.
 * s_initialised makes repeated calls no-ops that return true.
 */
#include "vm/uia/Init.h"

#include "vm/uia/AsyncEventTargets.h"
#include "vm/uia/Keyboard.h"
#include "vm/uia/StandardCursors.h"
#include "window/win32/WindowClassesWin32.h"

namespace VM::UIA {

namespace {
bool s_initialised = false;
}

bool init() {
    if (s_initialised)
        return true;
    buildKeyTables();
    if (!DETAIL::registerWindowClasses()) {
        exit();
        return false;
    }
    loadStandardCursors();
    if (!initAsyncEventTargets(false)) {
        exit();
        return false;
    }
    s_initialised = true;
    return true;
}

void exit() {
    shutdownAsyncEventTargets();
    releaseStandardCursors();
    DETAIL::unregisterWindowClasses();
    s_initialised = false;
}

bool isInitialised() { return s_initialised; }

}  // namespace VM::UIA
