#include "vm/uia/Url.h"

#include <cstring>

namespace VM::UIA {

// The expression's classes all exclude '#', so its first '#' always opens the
// fragment, and only the fragment's '.' refuses anything: a line break (LF or CR).
// Decided by one scan: a regex executor recurses once per character, and texts
// forwarded by other processes are thousands of characters long.
bool isUrl(const char* text) {
    if (!text)
        return false;
    const char* fragment = std::strchr(text, '#');
    return !fragment || !std::strpbrk(fragment, "\n\r");
}

}  // namespace VM::UIA
