#pragma once
// Names that come from style sheets are joined to folders: only names that
// stay below the folder are taken.

#include <string>

namespace VM::VWL::DETAIL {

// False for an empty or rooted name ("\x", "C:\x", "C:x", "\\server\x",
// "//x"), a name holding a drive or stream colon, and a name with a component
// that climbs: "..", or dots and blanks that Windows reads as "..".
bool isConfinedName(const std::string& name);

}  // namespace VM::VWL::DETAIL
