#pragma once
// What a window is created with.

#include "vm/gp/Geometry.h"

#include <cstdint>
#include <vector>

namespace VM::UIA {

class WindowBase;

struct WindowParams {
    // Bits of fields: which members are given.
    static constexpr std::uint32_t FieldSize = 0x1;
    static constexpr std::uint32_t FieldPosition = 0x2;
    static constexpr std::uint32_t FieldSizeIsClient = 0x4;
    static constexpr std::uint32_t FieldPositionIsClient = 0x8;
    static constexpr std::uint32_t FieldTitle = 0x10;
    static constexpr std::uint32_t FieldBackground = 0x20;
    static constexpr std::uint32_t FieldParent = 0x40;

    // Bits of options.
    static constexpr std::uint32_t OptionFixedSize = 0x1;  // no sizing frame, no maximize box
    static constexpr std::uint32_t OptionFrameless = 0x80;
    static constexpr std::uint32_t OptionDropTarget = 0x400;
    static constexpr std::uint32_t OptionLayered = 0x1000;
    static constexpr std::uint32_t OptionDeferredErase = 0x4000;
    static constexpr std::uint32_t OptionZoomMenuItem = 0x20000;
    static constexpr std::uint32_t OptionToolbarMenuItem = 0x40000;

    std::uint32_t fields = 0;
    std::uint32_t options = 0;
    // Position (left, top) and size (right - left, bottom - top).
    GP::Rect rect;
    // UTF-8 with its NUL.
    std::vector<char> title;
    // A COLORREF; 0 means the system's window colour.
    std::uint32_t background = 0;
    WindowBase* parent = nullptr;

    // Copies the text (null: empty) and marks the title as given.
    void setTitle(const char* text);
};

}  // namespace VM::UIA
