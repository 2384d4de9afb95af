/*
 * Lists the system's drive roots, reports each root's drive type and checks whether a drive holds
 * a medium, as the DriveSource that systemDriveSource hands out.
 */
#include "common/VolumeDrives.h"

#include <windows.h>
#include <winioctl.h>

namespace VM::GP::DETAIL {

namespace {

class SystemDriveSourceWin32 : public DriveSource {
public:
    std::vector<std::wstring> roots() override {
        std::vector<std::wstring> result;
        // Called with no buffer, it returns the size needed, terminators included.
        const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
        if (needed == 0)
            return result;
        std::vector<wchar_t> buffer(needed + 1, L'\0');
        const DWORD written = GetLogicalDriveStringsW(static_cast<DWORD>(buffer.size()), buffer.data());
        // A result at or above the buffer size means drives were added between the two calls; then
        // nothing is listed.
        if (written == 0 || written >= buffer.size())
            return result;
        // The buffer holds NUL-terminated roots one after another and ends with an empty string,
        // e.g. "A:\", "C:\", then a lone NUL.
        for (const wchar_t* root = buffer.data(); *root; root += wcslen(root) + 1)
            result.emplace_back(root);
        return result;
    }

    unsigned driveType(const std::wstring& root) override { return GetDriveTypeW(root.c_str()); }

    bool mediumPresent(wchar_t letter) override {
        // The path \\.\C: opens the volume device itself, not a directory on it.
        const std::wstring device = std::wstring(L"\\\\.\\") + letter + L':';
        const HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return true;  // cannot tell, so it is listed
        DWORD returned = 0;
        // IOCTL_STORAGE_CHECK_VERIFY succeeds only when the drive holds a readable medium.
        const BOOL present =
            DeviceIoControl(handle, IOCTL_STORAGE_CHECK_VERIFY, nullptr, 0, nullptr, 0, &returned, nullptr);
        CloseHandle(handle);
        return present != FALSE;
    }
};

}  // namespace

DriveSource& systemDriveSource() {
    // One instance, built on the first call and shared by every caller.
    static SystemDriveSourceWin32 source;
    return source;
}

}  // namespace VM::GP::DETAIL
