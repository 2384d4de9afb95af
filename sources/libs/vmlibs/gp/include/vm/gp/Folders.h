#pragma once
// Known folders of the shell. Each throws std::filesystem::filesystem_error
// when the folder cannot be found.

#include <string>

struct _GUID;  // KNOWNFOLDERID

namespace VM::GP {

std::wstring knownFolderPath(const _GUID& id);
// FOLDERID_Profile, else %USERPROFILE%, else %HOMEDRIVE%%HOMEPATH%.
std::wstring homeFolderPath();
std::wstring commonFilesFolderPath();
std::wstring documentsFolderPath();
std::wstring musicFolderPath();
std::wstring picturesFolderPath();

}  // namespace VM::GP
