#pragma once
// Names that come from style sheets are joined to folders: only names that
// stay below the folder are taken.

#include <string>

namespace VM::VWL::DETAIL {

// False for an empty or rooted name ("\x", "C:\x", "C:x", "\\server\x",
// "//x"), a name holding a drive or stream colon, and a name with a component
// that climbs: "..", or dots and blanks that Windows reads as "..".
bool isConfinedName(const std::string& name);

// True when a component names a device ("CON", "nul.png", "fonts/COM3.ttf",
// "LPT1 .txt"): Windows opens the device whatever the folder and extension.
bool namesDevice(const std::string& name);

// One spelling per file, as the file system sees it: "./X.txt", ".//X.txt",
// "x.TXT" and "X.txt." name the same file.
std::string resourceKey(const std::string& name);

}  // namespace VM::VWL::DETAIL
