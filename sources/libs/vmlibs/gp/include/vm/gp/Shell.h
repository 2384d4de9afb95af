#pragma once
// Opening a document or web page with the program the shell chooses.

namespace VM::GP {

// UTF-8 URL or path; false for null or when the shell cannot open it.
bool openURL(const char* urlOrPath);

}  // namespace VM::GP
