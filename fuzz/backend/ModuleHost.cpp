// The module's platform back end on the fuzzing host: a stand-in module in the
// folder that holds the skin folder, carrying of its resources only what a
// skinned updater still reads from its module, the default font ("TTFd" 1,
// DejaVu Sans as in the updater's resource script).

#include "SkinFolderHost.h"

#include "vm/gp/Module.h"
#include "win32/ModuleResourceWin32.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace VM::GP {

void moduleHandle(HINSTANCE& out) {
    static char module;
    out = reinterpret_cast<HINSTANCE>(&module);
}

std::wstring moduleFileName() { return FUZZ::moduleFolder() + L"/fuzz_skin"; }

namespace DETAIL {
namespace {

const std::vector<char>& defaultFont() {
    static const std::vector<char> bytes = [] {
        std::ifstream file(Q7_FUZZ_DEFAULT_FONT, std::ios::binary);
        std::vector<char> read;
        if (file)
            read.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (!file || read.empty()) {
            std::fprintf(stderr, "fuzz_skin: the default font %s is missing\n", Q7_FUZZ_DEFAULT_FONT);
            std::abort();
        }
        return read;
    }();
    return bytes;
}

}  // namespace

bool findModuleResourceWin32(HINSTANCE, const char*, const char*, ModuleResourceWin32&) { return false; }

bool findModuleResourceWin32(HINSTANCE, std::int32_t id, const char* type, ModuleResourceWin32& out) {
    if (id != 1 || !type || strcasecmp(type, "TTFd") != 0)
        return false;
    out.data = defaultFont().data();
    out.size = static_cast<std::uint32_t>(defaultFont().size());
    return true;
}

}  // namespace DETAIL
}  // namespace VM::GP
