#pragma once
// Where the volume list comes from: the system's drives, or a stand-in in tests.

#include <string>
#include <vector>

namespace VM::GP::DETAIL {

// The values of GetDriveTypeW.
enum eDriveType : unsigned {
    kDriveUnknown = 0,
    kDriveNoRootDir = 1,
    kDriveRemovable = 2,
    kDriveFixed = 3,
    kDriveRemote = 4,
    kDriveCDROM = 5,
    kDriveRAMDisk = 6,
};

class DriveSource {
public:
    virtual ~DriveSource() = default;
    // Root strings such as "C:\".
    virtual std::vector<std::wstring> roots() = 0;
    virtual unsigned driveType(const std::wstring& root) = 0;
    // False only when the drive opens and reports no medium.
    virtual bool mediumPresent(wchar_t letter) = 0;
};

DriveSource& systemDriveSource();

// Null restores the system's drives.
void setDriveSource(DriveSource* source);

}  // namespace VM::GP::DETAIL
