/*
 * Holds the single drag-and-drop delegate in a function-local static, starting as a
 * NOPDragDropDelegate. Every drag helper forwards to whichever delegate is current.
 */
#include "vm/uia/DragDropDelegate.h"

#include "vm/uia/NOPDragDropDelegate.h"

namespace VM::UIA {

namespace {

// Installed by static initialisation and deleted at exit.
std::unique_ptr<IDragDropDelegate>& currentDelegate() {
    static std::unique_ptr<IDragDropDelegate> delegate = std::make_unique<NOPDragDropDelegate>();
    return delegate;
}

}  // namespace

// A null delegate puts a NOPDragDropDelegate back, so dragDropDelegate never dereferences null.
// The delegate being replaced is deleted, so any reference taken from it earlier goes stale.
void setDragDropDelegate(std::unique_ptr<IDragDropDelegate> delegate) {
    if (!delegate)
        delegate = std::make_unique<NOPDragDropDelegate>();
    currentDelegate() = std::move(delegate);
}

IDragDropDelegate& dragDropDelegate() { return *currentDelegate(); }

bool dragHasFormat(const DragEventData& event, std::uint32_t formatId) {
    return dragDropDelegate().hasFormat(event, formatId);
}

bool dragReadFormat(const DragEventData& event, ClipBoardFormat& format) {
    return dragDropDelegate().readFormat(event, format);
}

DragPayload* dragInternalData(const DragEventData& event) { return dragDropDelegate().internalData(event); }

}  // namespace VM::UIA
