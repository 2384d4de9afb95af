#pragma once
// The fuzzing host's skin folder: files held in memory in a "skin" folder beside
// a stand-in module, opened through the file back end as Windows would open them.

#include <map>
#include <string>

namespace VM::FUZZ {

// The stand-in module's folder under the temporary folder, with an empty, real
// "skin" folder in it (the look-up asks the file system whether that folder
// exists). Every fuzzing process shares and keeps them: nothing is written there.
const std::wstring& moduleFolder();

// Replaces the skin folder's files; each name is a path inside the folder
// ("pictures/logo.png"). Of names that Windows takes for the same file one is
// kept; names no Windows file can have are dropped.
void setSkinFiles(const std::map<std::string, std::string>& files);

}  // namespace VM::FUZZ
