// The updater's entry: the one application module and the run function that drives it.
// It talks to the controller only through the real drivers.

#include "OMQ7UpdaterAppModule.h"

#include "vm/uia/AppModule.h"

#include <windows.h>

namespace {

VM::OMQ7UpdaterAppModule s_module;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    VM::UIA::runApplicationModule();
    return 0;
}
