#pragma once
// Payload records of the events (EventCode.h says which number carries which).
// Events without a record of their own carry: 1102 and 1104 a std::string (UTF-8);
// 1103 two int32 (the new modifier mask, then 0); 1304 one int32 (the drop effect,
// 64 cancelled, 128 nothing accepted); 1000011 a GP::Size; 1000012 and 10002 one bool
// (true on entry, false refuses); 1000015 one float; 1000003 one int32 (0 normal,
// 1 maximized, 2 minimized); 1000002 a DeviceContext pointer; 10003 the address of
// a variable holding a std::wstring pointer (the path); 10006 a std::string (UTF-8).

#include "vm/gp/Geometry.h"

#include <cstdint>
#include <vector>

namespace VM::UIA {

class EventTarget;
class EventTimer;
class HMenu;
class DataObjectHolder;

struct MouseEventData {
    GP::Point position;
    std::uint32_t modifiers = 0;
    // 1000: MouseButton; 1003: the signed wheel delta (120 per notch).
    std::int32_t button = 0;
    // 1000: MouseAction; 1003: 1 vertical, 0 horizontal (Shift held).
    std::int32_t action = 0;
};

struct RelativeMouseEventData {
    GP::Point position;
    std::uint32_t modifiers = 0;
    double dx = 0;
    double dy = 0;
};

struct KeyEventData {
    std::uint32_t key = 0;          // a KeyCode with the current Modifiers or'ed in
    std::int32_t positionKey = -1;  // the KeyCode of the physical position, -1 for none
    bool firstPress = false;        // 1100 only: false on auto-repeat
};

struct ModifiersChangedData {
    std::int32_t modifiers = 0;
    std::int32_t reserved = 0;
};

struct CommandEventData {
    std::int32_t commandId = 0;
};

struct MenuItemUpdateData {
    std::int32_t commandId = 0;
    HMenu* menu = nullptr;
};

struct MenuPopupData {
    std::int32_t index = -1;
    HMenu* menu = nullptr;
};

struct DragEventData {
    GP::Point position;           // client coordinates of the window under the cursor
    std::uint32_t modifiers = 0;  // Shift, Control and Alt only
    DataObjectHolder* data = nullptr;
    std::int32_t effect = 0;          // set by the handler that accepts
    std::int32_t allowedEffects = 0;  // the drop source's OLE effect mask
    std::vector<EventTarget*> listeners;
    EventTarget* acceptingTarget = nullptr;
};

struct EventTimerData {
    EventTimer* timer = nullptr;
    std::int32_t periodMs = 0;
};

struct WindowSizeLimits {
    static constexpr std::uint32_t MinimumGiven = 0x1;
    static constexpr std::uint32_t MaximumGiven = 0x2;

    std::uint32_t flags = 0;
    GP::Size minimum;  // client sizes in DPI-independent units
    GP::Size maximum;
};

}  // namespace VM::UIA
