/*
 * Gives stdio files the Windows-only operations. Wide-path opening, 64-bit positions and seeking
 * go through the CRT, while locking, truncation and identity go through the operating-system
 * handle behind the file's descriptor.
 */
#include "win32/FileWin32.h"

#include <windows.h>

#include <io.h>

namespace VM::GP::DETAIL {

namespace {

// A null file or one without a descriptor gives INVALID_HANDLE_VALUE, which each caller here turns
// into false.
HANDLE osHandle(std::FILE* file) {
    if (!file)
        return INVALID_HANDLE_VALUE;
    int descriptor = _fileno(file);
    if (descriptor < 0)
        return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace

std::FILE* openFileWin32(const std::wstring& path, const wchar_t* mode) { return _wfopen(path.c_str(), mode); }

std::int64_t tellFileWin32(std::FILE* file) { return _ftelli64(file); }

bool seekFileWin32(std::FILE* file, std::int64_t offset, int whence) { return _fseeki64(file, offset, whence) == 0; }

bool lockFileWin32(std::FILE* file, bool wait) {
    HANDLE handle = osHandle(file);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD flags = LOCKFILE_EXCLUSIVE_LOCK;
    if (!wait)
        flags |= LOCKFILE_FAIL_IMMEDIATELY;
    OVERLAPPED overlapped = {};
    // The zeroed OVERLAPPED sets offset 0 and both length halves are 0xFFFFFFFF, so the lock spans
    // every byte the file can have.
    return LockFileEx(handle, flags, 0, 0xFFFFFFFF, 0xFFFFFFFF, &overlapped) != FALSE;
}

bool unlockFileWin32(std::FILE* file) {
    HANDLE handle = osHandle(file);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED overlapped = {};
    // Unlocking needs the same range that the lock used.
    return UnlockFileEx(handle, 0, 0xFFFFFFFF, 0xFFFFFFFF, &overlapped) != FALSE;
}

bool truncateFileWin32(std::FILE* file) {
    // Flushing first keeps buffered writes from landing after the cut.
    if (!file || std::fflush(file) != 0)
        return false;
    const int descriptor = _fileno(file);
    return descriptor >= 0 && _chsize_s(descriptor, 0) == 0 && _fseeki64(file, 0, SEEK_SET) == 0;
}

bool fileIdentityWin32(std::FILE* file, std::uint64_t& volume, std::uint64_t& index) {
    HANDLE handle = osHandle(file);
    BY_HANDLE_FILE_INFORMATION information;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information))
        return false;
    volume = information.dwVolumeSerialNumber;
    // Example: a high part of 1 and a low part of 2 give 0x100000002.
    index = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return true;
}

}  // namespace VM::GP::DETAIL
