/*
 * Reads one format from the system clipboard, or puts one on it, through OLE.
 */
#include "vm/uia/Clipboard.h"

#include "vm/uia/DataObjectHolder.h"

#include <windows.h>
#include <ole2.h>

namespace VM::UIA {

bool readClipboard(ClipBoardFormat& format) {
    IDataObject* object = nullptr;
    if (FAILED(OleGetClipboard(&object)) || object == nullptr)
        return false;
    // The holder takes its own reference, so the one from OleGetClipboard is released at once and
    // the holder's release ends ours.
    const DataObjectHolder holder(object);
    object->Release();
    return holder.readFormat(format);
}

void setClipboard(const ClipBoardFormat& format) {
    const std::unique_ptr<DataObjectHolder> holder = makeDataObject(format);
    // OLE keeps its own reference; ours goes with the holder when the function returns.
    OleSetClipboard(holder->object());
}

}  // namespace VM::UIA
