// The log's platform back end on the fuzzing host: lines are dropped, since a
// decoder logs each picture it refuses and the fuzzer feeds it millions.

#include "win32/LogWin32.h"

namespace VM::GP::DETAIL {

void writeLogLineWin32(void*, const std::wstring&) {}

}  // namespace VM::GP::DETAIL
