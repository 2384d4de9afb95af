#pragma once
// The call that runs an OLE drag: DoDragDrop, or what a test puts in its place.

#include <windows.h>
#include <ole2.h>

namespace VM::UIA::DETAIL {

using DragRunner = HRESULT(STDAPICALLTYPE*)(IDataObject* data, IDropSource* source, DWORD allowedEffects,
                                            DWORD* effect);

// Null puts DoDragDrop back.
void setDragRunner(DragRunner runner);
DragRunner dragRunner();

}  // namespace VM::UIA::DETAIL
