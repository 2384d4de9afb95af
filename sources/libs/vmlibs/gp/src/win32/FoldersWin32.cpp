/*
 * Finds the user's folders. Shell known folders are looked up by id, and knownFolderPath throws a
 * filesystem_error carrying the HRESULT on failure. The home folder comes through homeFolderFrom,
 * which is given a profile lookup and an environment reader.
 */
#include "vm/gp/Folders.h"

#include "common/HomeFolder.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <vector>

namespace VM::GP {

namespace {

// The shell's buffer is freed whether or not the call succeeded; result is left for the caller to
// report.
std::optional<std::wstring> tryKnownFolder(const KNOWNFOLDERID& id, HRESULT& result) {
    PWSTR path = nullptr;
    result = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::wstring> folder;
    if (SUCCEEDED(result) && path)
        folder = std::wstring(path);
    CoTaskMemFree(path);
    return folder;
}

// Environment values are in the code page of the file functions.
std::optional<std::wstring> environmentValue(const char* name) {
    // Asked with no buffer, the call returns the size needed including the terminator; zero is
    // taken as absent.
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0)
        return std::nullopt;
    std::vector<char> value(needed + 1, '\0');
    const DWORD length = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    // A length at or above the buffer size means the value grew between the two calls, so it is
    // given up.
    if (length == 0 || length >= value.size())
        return std::nullopt;
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    // First counts the wide characters, then converts into a string of exactly that size.
    const int wide = MultiByteToWideChar(codePage, 0, value.data(), static_cast<int>(length), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, 0, value.data(), static_cast<int>(length), converted.data(), wide);
    return converted;
}

}  // namespace

std::wstring knownFolderPath(const _GUID& id) {
    HRESULT result = S_OK;
    if (auto folder = tryKnownFolder(id, result))
        return *folder;
    throw std::filesystem::filesystem_error("Could not retrieve known folder path",
                                            std::error_code(static_cast<int>(result), std::system_category()));
}

std::wstring homeFolderPath() {
    return DETAIL::homeFolderFrom(
        [] {
            HRESULT ignored = S_OK;
            return tryKnownFolder(FOLDERID_Profile, ignored);
        },
        environmentValue);
}

std::wstring commonFilesFolderPath() { return knownFolderPath(FOLDERID_ProgramFilesCommon); }

std::wstring documentsFolderPath() { return knownFolderPath(FOLDERID_Documents); }

std::wstring musicFolderPath() { return knownFolderPath(FOLDERID_Music); }

std::wstring picturesFolderPath() { return knownFolderPath(FOLDERID_Pictures); }

}  // namespace VM::GP
