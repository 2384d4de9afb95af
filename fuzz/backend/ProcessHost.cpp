// The process's platform back end on the fuzzing host, where no application
// module runs: the page is built as before the updater's window exists. Nothing
// shows a message box while a skin is read, and an assertion shows one before it
// ends the process: the box's text goes to the standard error stream and the run
// ends as a finding. The stand-in module carries no version block.

#include "vm/gp/MessageBox.h"
#include "vm/uia/AppModule.h"
#include "vm/uia/Application.h"
#include "win32/AssertionWin32.h"

#include <cstdio>
#include <cstdlib>

namespace VM::GP {

MessageBoxAnswer messageBox(const char* text, std::size_t length, MessageBoxButtons, MessageBoxAnswer, MessageBoxIcon,
                            const char*) {
    std::fprintf(stderr, "fuzz_skin: a message box was shown:\n%.*s\n", static_cast<int>(text ? length : 0),
                 text ? text : "");
    std::abort();
}

namespace DETAIL {

void exitProcessWin32(unsigned int exitCode) {
    std::fprintf(stderr, "fuzz_skin: the process was ended with exit code %u\n", exitCode);
    std::abort();
}

void stopProcessAtOnceWin32(unsigned int exitCode) {
    std::fprintf(stderr, "fuzz_skin: the process was stopped at once with exit code %u\n", exitCode);
    std::abort();
}

}  // namespace DETAIL
}  // namespace VM::GP

namespace VM::UIA {

AppModule* AppModule::instance() { return nullptr; }

Application* currentApplication() { return nullptr; }

bool fileVersionString(AppModule*, std::string& out) {
    out += "?.??.???";
    return false;
}

}  // namespace VM::UIA
