#pragma once
// Base of everything that receives events: the application, windows and widgets.
//
// An event is an int32 number (EventCode), a pointer to the payload record that
// belongs to that number and a 64-bit context word. Payload pointers are valid only
// during the call; events are sent and handled on the user-interface thread only.

#include <cstdint>

namespace VM::UIA {

class EventTarget {
public:
    // Forgets the target in the drag in progress, which may still name it.
    virtual ~EventTarget();

    // The path of an event a target may consume; true when it did.
    virtual bool sendEvent(std::int32_t code, void* data, std::uint64_t context);
    // A broadcast without a result (the listeners of a drag).
    virtual void notify(std::int32_t code, void* data, std::uint64_t context);

    // What subclasses override: false means not handled.
    virtual bool handleEvent(std::int32_t code, void* data, std::uint64_t context);
    virtual void onNotify(std::int32_t code, void* data, std::uint64_t context);
};

}  // namespace VM::UIA
