#pragma once
// The Windows-only parts of stdio files: wide paths, 64-bit positions and
// whole-file locks on the operating-system handle.

#include <cstdint>
#include <cstdio>
#include <string>

namespace VM::GP::DETAIL {

std::FILE* openFileWin32(const std::wstring& path, const wchar_t* mode);
std::int64_t tellFileWin32(std::FILE* file);
bool seekFileWin32(std::FILE* file, std::int64_t offset, int whence);
bool lockFileWin32(std::FILE* file, bool wait);
bool unlockFileWin32(std::FILE* file);
// Cuts the file to zero bytes; the position goes to its start.
bool truncateFileWin32(std::FILE* file);
// The volume serial number and file index of the open file.
bool fileIdentityWin32(std::FILE* file, std::uint64_t& volume, std::uint64_t& index);

}  // namespace VM::GP::DETAIL
