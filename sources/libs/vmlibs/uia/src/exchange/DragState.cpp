#include "exchange/DragState.h"

#include "vm/uia/DragPayload.h"

namespace VM::UIA::DETAIL {

DragState& dragState() {
    static DragState state;
    return state;
}

}  // namespace VM::UIA::DETAIL
