#pragma once

#include <functional>
#include <optional>
#include <string>

namespace VM::GP::DETAIL {

using tProfileFolder = std::function<std::optional<std::wstring>()>;
using tEnvironment = std::function<std::optional<std::wstring>(const char* name)>;

// The profile folder, else USERPROFILE, else HOMEDRIVE followed by HOMEPATH;
// throws std::filesystem::filesystem_error when none of them is there.
std::wstring homeFolderFrom(const tProfileFolder& profile, const tEnvironment& environment);

}  // namespace VM::GP::DETAIL
