/*
 * Stores a window title as bytes with its NUL, treating null as empty, and marks the title field
 * set.
 */
#include "vm/uia/WindowParams.h"

#include <cstring>

namespace VM::UIA {

void WindowParams::setTitle(const char* text) {
    const char* t = text ? text : "";
    title.assign(t, t + std::strlen(t) + 1);
    fields |= FieldTitle;
}

}  // namespace VM::UIA
