/*
 * Returns the first home folder source that yields a value: the profile folder, then USERPROFILE,
 * then HOMEDRIVE joined to HOMEPATH with no separator, so "C:" and "\home" give "C:\home".
 */
#include "common/HomeFolder.h"

#include <filesystem>

namespace VM::GP::DETAIL {

std::wstring homeFolderFrom(const tProfileFolder& profile, const tEnvironment& environment) {
    if (auto folder = profile())
        return *folder;
    if (auto userProfile = environment("USERPROFILE"))
        return *userProfile;
    const auto drive = environment("HOMEDRIVE");
    const auto path = environment("HOMEPATH");
    if (drive && path)
        return *drive + *path;
    throw std::filesystem::filesystem_error("Home folder cannot be inferred",
                                            std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace VM::GP::DETAIL
