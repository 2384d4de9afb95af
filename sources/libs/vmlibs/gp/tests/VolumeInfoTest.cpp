/*
 * Drives the volume list through a fake drive source. A rescan turns each drive's type and medium
 * into volume kinds, and listeners are picked by name and kind. Removal broadcasts sent to the
 * device notification window reach those listeners. The fixture installs the fake source and
 * captures log lines before each test. Afterwards it calls exit, destroys the window and restores
 * both, so every test starts with volume tracking inactive.
 */
#include "vm/gp/VolumeInfo.h"

#include "../src/common/VolumeDrives.h"
#include "OwnWindow.h"
#include "vm/gp/Application.h"
#include "vm/gp/DeviceNotification.h"
#include "vm/gp/Log.h"

#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace VolumeInfo = VM::GP::VolumeInfo;
using VolumeInfo::Volume;
using namespace VM::GP::DETAIL;

// A drive-type code as the library sees it, and the answer to whether a medium is present.
struct FakeDrive {
    unsigned type;
    bool medium;
};

class FakeDriveSource : public DriveSource {
public:
    std::vector<std::pair<std::wstring, FakeDrive>> drives;  // in the system's order
    // Letters asked about, in order, showing which drive types a rescan probes for a medium.
    std::vector<wchar_t> mediumTests;

    std::vector<std::wstring> roots() override {
        std::vector<std::wstring> result;
        for (const auto& drive : drives)
            result.push_back(drive.first);
        return result;
    }
    // Both lookups go through drive(), so a letter missing from the table throws out_of_range.
    unsigned driveType(const std::wstring& root) override { return drive(root[0]).type; }
    bool mediumPresent(wchar_t letter) override {
        mediumTests.push_back(letter);
        return drive(letter).medium;
    }

private:
    // The library upper-cases the letters it is given.
    const FakeDrive& drive(wchar_t letter) const {
        for (const auto& entry : drives)
            if (towupper(entry.first[0]) == letter)
                return entry.second;
        throw std::out_of_range("no such drive");
    }
};

class Recorder : public VolumeInfo::ListenerCallback {
public:
    // Entries read tag:name, then - for removal or + for arrival, then the kind as a number, for
    // example cd:D:-2.
    explicit Recorder(std::vector<std::string>& journal, std::string tag) : m_journal(journal), m_tag(std::move(tag)) {}
    void onVolumeChange(bool removed, const Volume& volume) override {
        m_journal.push_back(m_tag + ":" + volume.name + (removed ? "-" : "+") + std::to_string(volume.type));
    }

private:
    std::vector<std::string>& m_journal;
    std::string m_tag;
};

using Journal = std::vector<std::string>;

}  // namespace

namespace VM::GP::VolumeInfo {

// Declared in the library's namespace so argument-dependent lookup finds them for EXPECT_EQ on
// vectors of Volume and for Google Test's value printing.
bool operator==(const Volume& a, const Volume& b) { return a.name == b.name && a.type == b.type; }

void PrintTo(const Volume& volume, std::ostream* os) { *os << volume.name << "/" << volume.type; }

}  // namespace VM::GP::VolumeInfo

namespace {

class VolumeInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The source must be in place before init, which lists volumes through it.
        setDriveSource(&m_drives);
        VM::GP::Log::setOutput([this](const std::wstring& line) { m_logLines.push_back(line); });
    }
    void TearDown() override {
        VolumeInfo::exit();
        VM::GP::DeviceNotification::destroyWindow();
        setDriveSource(nullptr);
        VM::GP::Log::setOutput(nullptr);
    }

    FakeDriveSource m_drives;
    std::vector<std::wstring> m_logLines;
    Journal m_journal;
};

TEST_F(VolumeInfoTest, RescanListsDrivesByTypeAndLeavesOutEmptyOnes) {
    m_drives.drives = {
        {L"a:\\", {kDriveRemovable, false}}, {L"C:\\", {kDriveFixed, true}},
        {L"D:\\", {kDriveCDROM, false}},     {L"E:\\", {kDriveCDROM, true}},
        {L"F:\\", {kDriveRemovable, false}}, {L"G:\\", {kDriveRemovable, true}},
        {L"H:\\", {kDriveRemote, false}},    {L"I:\\", {kDriveRAMDisk, false}},
        {L"J:\\", {kDriveNoRootDir, false}}, {L"K:\\", {7, true}},
        {L"L:\\", {kDriveUnknown, false}},
    };
    ASSERT_TRUE(VolumeInfo::init());
    EXPECT_EQ((std::vector<Volume>{{"A:", VolumeInfo::kFloppy},
                                   {"C:", VolumeInfo::kFixed},
                                   {"E:", VolumeInfo::kCDROM},
                                   {"G:", VolumeInfo::kRemovable},
                                   {"H:", VolumeInfo::kRemote},
                                   {"I:", VolumeInfo::kFixed},
                                   {"J:", VolumeInfo::kFixed},
                                   {"K:", VolumeInfo::kUnrecognised}}),
              VolumeInfo::volumes());
    EXPECT_EQ((std::vector<wchar_t>{L'D', L'E', L'F', L'G', L'K', L'L'}), m_drives.mediumTests);
    EXPECT_EQ((std::vector<std::wstring>{L"GP.VolumeInfo.rescanInternal: DriveType DRIVE_NO_ROOT_DIR detected!?!\n",
                                         L"GP.VolumeInfo.rescanInternal: unknown DriveType: 7\n",
                                         L"GP.VolumeInfo.rescanInternal: unknown DriveType: 0\n"}),
              m_logLines);
}

TEST_F(VolumeInfoTest, RescanWithoutVolumesReportsNone) {
    // No drives at all, or only a CD-ROM without a medium, leaves the list empty and
    // rescanInternal returns false.
    EXPECT_FALSE(VolumeInfo::rescanInternal());
    m_drives.drives = {{L"D:\\", {kDriveCDROM, false}}};
    EXPECT_FALSE(VolumeInfo::rescanInternal());
    m_drives.drives = {{L"C:\\", {kDriveFixed, true}}};
    EXPECT_TRUE(VolumeInfo::rescanInternal());
}

// An empty name with kind 0 matches every volume, and a listener with no callback adds nothing to
// the journal. onlyC, added after any, is called first. Listeners get the listed kind, kFixed as 1
// and kCDROM as 2, not the kUnrecognised the event carried. Both removals empty the list, and an
// arrival brings both drives back through a rescan.
TEST_F(VolumeInfoTest, ListenersAreChosenByNameAndTypeAndCalledNewestFirst) {
    m_drives.drives = {{L"C:\\", {kDriveFixed, true}}, {L"D:\\", {kDriveCDROM, true}}};
    ASSERT_TRUE(VolumeInfo::init());
    Recorder any(m_journal, "any"), cdrom(m_journal, "cd"), onlyC(m_journal, "C");
    VolumeInfo::addListener({"", 0, &any});
    VolumeInfo::addListener({"", VolumeInfo::kCDROM, &cdrom});
    VolumeInfo::addListener({"C:", 0, &onlyC});
    VolumeInfo::addListener({"", 0, nullptr});

    VolumeInfo::onVolumeChange(true, Volume{"C:", VolumeInfo::kUnrecognised});
    VolumeInfo::onVolumeChange(true, Volume{"D:", VolumeInfo::kUnrecognised});
    EXPECT_EQ((Journal{"C:C:-1", "any:C:-1", "cd:D:-2", "any:D:-2"}), m_journal);
    EXPECT_TRUE(VolumeInfo::volumes().empty());

    m_journal.clear();
    VolumeInfo::removeListener(&any);
    VolumeInfo::onVolumeChange(false, Volume{"D:", VolumeInfo::kUnrecognised});
    EXPECT_EQ((Journal{"cd:D:+2"}), m_journal);
    EXPECT_EQ(2u, VolumeInfo::volumes().size());
}

// E is found by the rescan and reported as kRemovable, 8. Q was never listed, so its removal
// reaches listeners with kind 0.
TEST_F(VolumeInfoTest, AnArrivalRescansAndAnUnknownVolumeKeepsTypeZero) {
    m_drives.drives = {{L"C:\\", {kDriveFixed, true}}};
    ASSERT_TRUE(VolumeInfo::init());
    Recorder any(m_journal, "any");
    VolumeInfo::addListener({"", 0, &any});

    m_drives.drives.push_back({L"E:\\", {kDriveRemovable, true}});
    VolumeInfo::onVolumeChange(false, Volume{"E:", VolumeInfo::kUnrecognised});
    VolumeInfo::onVolumeChange(true, Volume{"Q:", VolumeInfo::kUnrecognised});
    EXPECT_EQ((Journal{"any:E:+8", "any:Q:-0"}), m_journal);
    EXPECT_EQ(2u, VolumeInfo::volumes().size());
}

// Before init, a change is ignored: no listener call and no volumes.
TEST_F(VolumeInfoTest, NothingHappensWhileInactive) {
    m_drives.drives = {{L"C:\\", {kDriveFixed, true}}};
    Recorder any(m_journal, "any");
    VolumeInfo::addListener({"", 0, &any});
    VolumeInfo::onVolumeChange(false, Volume{"C:", VolumeInfo::kUnrecognised});
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(VolumeInfo::volumes().empty());
    VolumeInfo::removeListener(&any);
}

TEST_F(VolumeInfoTest, VolumeBroadcastsToTheNotificationWindowReachTheListeners) {
    m_drives.drives = {{L"C:\\", {kDriveFixed, true}}, {L"E:\\", {kDriveCDROM, true}}};
    ASSERT_TRUE(VM::GP::DeviceNotification::ensureWindow());
    ASSERT_TRUE(VolumeInfo::init());
    Recorder any(m_journal, "any");
    VolumeInfo::addListener({"", 0, &any});

    std::wstring name = L"VM-";
    // The title is VM- followed by the four bytes of applicationCode, most significant first, each
    // as one wide character.
    for (int shift = 24; shift >= 0; shift -= 8)
        name += static_cast<wchar_t>((VM::GP::applicationCode() >> shift) & 0xFF);
    const HWND window = VM::GP::TEST::ownWindowTitled(name + L"-DeviceNotificationWindow");
    ASSERT_NE(nullptr, window);

    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    // Bit 0 stands for A, so mask 0x14 sets bits 2 and 4, which are drives C and E.
    volume.dbcv_unitmask = 0x14;
    SendMessageW(window, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ((Journal{"any:C:-1", "any:E:-2"}), m_journal);
    EXPECT_TRUE(VolumeInfo::volumes().empty());
}

// Reads the real system. exit runs before the checks so that a failed assertion cannot leave
// volume tracking initialised.
TEST(SystemVolumes, TheSystemDriveIsListedAsFixed) {
    ASSERT_TRUE(VolumeInfo::init());
    const auto listed = VolumeInfo::volumes();
    VolumeInfo::exit();
    const auto systemDrive = std::find_if(listed.begin(), listed.end(), [](const Volume& v) { return v.name == "C:"; });
    ASSERT_NE(listed.end(), systemDrive);
    EXPECT_EQ(VolumeInfo::kFixed, systemDrive->type);
}

}  // namespace
