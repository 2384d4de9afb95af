// The system services' platform back end on the fuzzing host: the counter runs
// in nanoseconds of the steady clock, upper case comes from utf8proc for the
// characters CharUpperW takes (the basic plane), and the stand-in process has no
// known folders, so the path shortener finds none to abbreviate.

#include "common/UpperCase.h"
#include "vm/gp/Counter.h"
#include "vm/gp/Folders.h"

#include <utf8proc.h>

#include <chrono>

namespace VM::GP {

std::int64_t performanceCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t counterToMilliseconds(std::int64_t ticks) { return ticks / 1000000; }

std::wstring homeFolderPath() { return std::wstring(); }
std::wstring commonFilesFolderPath() { return std::wstring(); }
std::wstring documentsFolderPath() { return std::wstring(); }
std::wstring musicFolderPath() { return std::wstring(); }
std::wstring picturesFolderPath() { return std::wstring(); }

namespace DETAIL {

char32_t upperCaseWin32(char32_t codePoint) {
    if (codePoint == 0 || codePoint > 0xFFFF)
        return codePoint;
    const utf8proc_int32_t upper = utf8proc_toupper(static_cast<utf8proc_int32_t>(codePoint));
    return upper > 0 && upper <= 0xFFFF ? static_cast<char32_t>(upper) : codePoint;
}

}  // namespace DETAIL
}  // namespace VM::GP
