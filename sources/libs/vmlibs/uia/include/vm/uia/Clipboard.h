#pragma once
// The system clipboard, through OLE; the calling thread must have started OLE.

namespace VM::UIA {

class ClipBoardFormat;

// False when OLE fails or the clipboard does not hold the format.
bool readClipboard(ClipBoardFormat& format);
// The clipboard keeps the data object until something replaces it.
void setClipboard(const ClipBoardFormat& format);

}  // namespace VM::UIA
