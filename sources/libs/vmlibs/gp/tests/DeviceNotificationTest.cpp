/*
 * Drives the device-notification window directly: each test sends WM_DEVICECHANGE to the window
 * found by its title and reads back the journal that RecordingListener objects write. The fixture
 * sets a known application code so the title can be predicted, owns the listeners, and removes
 * each registration made through add before the listeners are destroyed. The cases cover dispatch
 * order, volume letters, records read only within their stated size, listeners added or removed
 * during a broadcast, duplicate registrations, and calls made while no window exists.
 */
#include "vm/gp/DeviceNotification.h"

#include "OwnWindow.h"

#include "vm/gp/Application.h"

#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

using VM::GP::DeviceNotificationListener;
namespace DeviceNotification = VM::GP::DeviceNotification;

// Gives the fixture a window title it can search for.
constexpr std::uint32_t codeVMQ7 = 0x564D5137;  // "VMQ7"

// Writes each call into a shared journal as "<name>:<what><+|->".
class RecordingListener : public DeviceNotificationListener {
public:
    // The journal is held by reference and must outlive the listener; the fixture owns both.
    RecordingListener(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}

    std::function<void()> onDevice;  // runs after recording onDeviceChange

    void onDeviceChange(bool removed) override {
        record("device", removed);
        if (onDevice)
            onDevice();
    }
    void onDeviceInterfaceChange(bool removed, const _DEV_BROADCAST_HDR* header) override {
        // The name is read up to its NUL and narrowed one wchar_t per char, which is enough for
        // the ASCII paths used here.
        const auto* iface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
        record(std::string("interface ") + std::string(iface->dbcc_name, iface->dbcc_name + wcslen(iface->dbcc_name)),
               removed);
    }
    void onVolumeChange(bool removed, const char* driveLetter) override {
        // Only the first character behind driveLetter is recorded.
        record(std::string("volume ") + *driveLetter, removed);
    }

private:
    void record(const std::string& what, bool removed) {
        m_journal.push_back(m_name + ":" + what + (removed ? "-" : "+"));
    }

    std::string m_name;
    std::vector<std::string>& m_journal;
};

struct InterfaceBroadcast {
    // dbcc_name holds a single element, so pathRest gives wcscpy room for a longer path inside the
    // same object.
    DEV_BROADCAST_DEVICEINTERFACE_W header{};
    wchar_t pathRest[64]{};

    explicit InterfaceBroadcast(const wchar_t* path) {
        // The stated size covers pathRest too, so the name's NUL lies within the record.
        header.dbcc_size = sizeof(*this);
        header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        wcscpy(header.dbcc_name, path);
    }
};

std::wstring windowName(std::uint32_t code) {
    std::wstring name = L"VM-";
    // Takes the code's bytes from high to low: 0x564D5137 gives "VMQ7". The fixture calls it only
    // with codeVMQ7; the naming test spells its titles out.
    for (int shift = 24; shift >= 0; shift -= 8)
        name += static_cast<wchar_t>((code >> shift) & 0xFF);
    return name + L"-DeviceNotificationWindow";
}

class DeviceNotificationTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, so no test runs without a window handle.
    void SetUp() override {
        m_savedCode = VM::GP::applicationCode();
        VM::GP::setApplicationCode(codeVMQ7);
        ASSERT_TRUE(DeviceNotification::ensureWindow());
        m_window = VM::GP::TEST::ownWindowTitled(windowName(codeVMQ7));
        ASSERT_NE(nullptr, m_window);
    }

    // Registrations are removed before m_owned destroys the listeners, so no freed listener stays
    // registered.
    void TearDown() override {
        for (auto* listener : m_added)
            DeviceNotification::removeListener(listener);
        DeviceNotification::destroyWindow();
        VM::GP::setApplicationCode(m_savedCode);
    }

    RecordingListener& listener(const std::string& name) {
        // unique_ptr keeps each listener at a fixed address while the vector grows; the registered
        // pointers rely on that.
        m_owned.push_back(std::make_unique<RecordingListener>(name, m_journal));
        return *m_owned.back();
    }

    void add(RecordingListener& l) {
        EXPECT_TRUE(DeviceNotification::addListener(&l));
        // A duplicate add is recorded twice, so TearDown removes it twice as well.
        m_added.push_back(&l);
    }

    void send(WPARAM event, const void* broadcast) {
        // SendMessageW calls the window procedure before returning, so the journal is complete
        // when send returns.
        SendMessageW(m_window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(broadcast));
    }

    void sendVolume(WPARAM event, DWORD unitMask) {
        DEV_BROADCAST_VOLUME volume{};
        volume.dbcv_size = sizeof(volume);
        volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
        // Bit 0 stands for A, bit 1 for B, and so on: 0x14 sets bits 2 and 4, giving C and E.
        volume.dbcv_unitmask = unitMask;
        send(event, &volume);
    }

    HWND m_window = nullptr;
    std::vector<std::string> m_journal;

private:
    std::uint32_t m_savedCode = 0;
    std::vector<std::unique_ptr<RecordingListener>> m_owned;
    std::vector<RecordingListener*> m_added;
};

using Journal = std::vector<std::string>;

TEST(DeviceNotificationWindow, IsNamedAfterTheApplicationCodeAndGoesAwayWhenDestroyed) {
    const std::uint32_t saved = VM::GP::applicationCode();
    const struct {
        std::uint32_t code;
        const wchar_t* name;
    } cases[] = {
        {codeVMQ7, L"VM-VMQ7-DeviceNotificationWindow"},
        {0x054D5137, L"VM-?MQ7-DeviceNotificationWindow"},
    };
    for (const auto& c : cases) {
        VM::GP::setApplicationCode(c.code);
        // A second ensureWindow on an existing window must also succeed, and a second
        // destroyWindow after the window is gone must do no harm.
        ASSERT_TRUE(DeviceNotification::ensureWindow());
        EXPECT_TRUE(DeviceNotification::ensureWindow());
        EXPECT_NE(nullptr, VM::GP::TEST::ownWindowTitled(c.name));
        DeviceNotification::destroyWindow();
        EXPECT_EQ(nullptr, VM::GP::TEST::ownWindowTitled(c.name));
        DeviceNotification::destroyWindow();
    }
    VM::GP::setApplicationCode(saved);
}

TEST_F(DeviceNotificationTest, InterfaceArrivalsAndRemovalsReachEveryListenerInOrder) {
    add(listener("a"));
    add(listener("b"));
    const InterfaceBroadcast broadcast(L"\\\\?\\usb#q7");
    send(DBT_DEVICEARRIVAL, &broadcast);
    send(DBT_DEVICEREMOVECOMPLETE, &broadcast);
    // Each listener gets its device call and then its interface call before the next listener gets
    // either.
    EXPECT_EQ((Journal{"a:device+", "a:interface \\\\?\\usb#q7+", "b:device+", "b:interface \\\\?\\usb#q7+",
                       "a:device-", "a:interface \\\\?\\usb#q7-", "b:device-", "b:interface \\\\?\\usb#q7-"}),
              m_journal);
}

TEST_F(DeviceNotificationTest, VolumeBroadcastOffersEachDriveLetterLowestFirst) {
    add(listener("a"));
    sendVolume(DBT_DEVICEARRIVAL, 0x14);
    sendVolume(DBT_DEVICEREMOVECOMPLETE, 0x1);
    // A volume broadcast yields volume calls only, with no device call.
    EXPECT_EQ((Journal{"a:volume C+", "a:volume E+", "a:volume A-"}), m_journal);
}

TEST_F(DeviceNotificationTest, OtherDeviceTypesGiveOnlyTheDeviceCall) {
    add(listener("a"));
    DEV_BROADCAST_HDR port{};
    port.dbch_size = sizeof(port);
    port.dbch_devicetype = DBT_DEVTYP_PORT;
    send(DBT_DEVICEARRIVAL, &port);
    EXPECT_EQ((Journal{"a:device+"}), m_journal);
}

TEST_F(DeviceNotificationTest, OtherEventsAndEmptyBroadcastsAreIgnored) {
    add(listener("a"));
    const InterfaceBroadcast broadcast(L"x");
    // A query-remove event and a null broadcast, even on arrival, reach no listener.
    send(DBT_DEVICEQUERYREMOVE, &broadcast);
    send(DBT_DEVNODES_CHANGED, nullptr);
    send(DBT_DEVICEARRIVAL, nullptr);
    EXPECT_TRUE(m_journal.empty());
}

// Any process can send the well-known window a record. Each row states a size;
// the bytes past it hold what a careless reader would take (a unit mask, a name
// terminator), so a read beyond the stated size shows in the journal.
TEST_F(DeviceNotificationTest, RecordsAreReadOnlyWithinTheSizeTheyState) {
    add(listener("a"));
    constexpr DWORD volumeType = DBT_DEVTYP_VOLUME, interfaceType = DBT_DEVTYP_DEVICEINTERFACE;
    // dbcc_name starts here, so the interface sizes below count from it.
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
    const struct {
        const char* name;
        DWORD type;
        std::size_t size;  // as the record states it
        Journal journal;
    } cases[] = {
        {"a volume record of the header only", volumeType, sizeof(DEV_BROADCAST_HDR), {}},
        {"a volume record one byte short of its mask",
         volumeType,
         offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) + 3,
         {}},
        {"a volume record up to its mask",
         volumeType,
         offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) + 4,
         {"a:volume C+"}},
        {"a whole volume record", volumeType, sizeof(DEV_BROADCAST_VOLUME), {"a:volume C+"}},
        {"a size below the header", volumeType, 8, {}},
        {"a size of 0", DBT_DEVTYP_PORT, 0, {}},
        {"an interface record without name", interfaceType, nameOffset, {}},
        {"an interface name whose NUL lies past the size", interfaceType, nameOffset + 3 * sizeof(wchar_t), {}},
        {"an interface name ending within the size",
         interfaceType,
         nameOffset + 4 * sizeof(wchar_t),
         {"a:device+", "a:interface usb+"}},
        {"a port record of the header only", DBT_DEVTYP_PORT, sizeof(DEV_BROADCAST_HDR), {"a:device+"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed and big enough for every row, so bytes past a stated size are defined and read
        // only by a reader that ignores the size.
        alignas(DEV_BROADCAST_DEVICEINTERFACE_W) unsigned char record[256] = {};
        auto* header = reinterpret_cast<DEV_BROADCAST_HDR*>(record);
        header->dbch_size = static_cast<DWORD>(c.size);
        header->dbch_devicetype = c.type;
        // The mask 0x4, drive C, is written even when the stated size does not cover it; a row one
        // byte short must still give nothing.
        if (c.type == volumeType)
            reinterpret_cast<DEV_BROADCAST_VOLUME*>(record)->dbcv_unitmask = 0x4;
        if (c.type == interfaceType)
            wcscpy(reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(record)->dbcc_name, L"usb");
        m_journal.clear();
        send(DBT_DEVICEARRIVAL, record);
        // An interface record that fails the check gives not even the device call, unlike a valid
        // port header.
        EXPECT_EQ(c.journal, m_journal);
    }
}

TEST_F(DeviceNotificationTest, AListenerRemovingItselfGetsNoInterfaceCallAndTheNextIsStillCalled) {
    RecordingListener& leaving = listener("a");
    leaving.onDevice = [&] { DeviceNotification::removeListener(&leaving); };
    add(leaving);
    add(listener("b"));
    const InterfaceBroadcast broadcast(L"p");
    send(DBT_DEVICEARRIVAL, &broadcast);
    send(DBT_DEVICEARRIVAL, &broadcast);
    // On the first broadcast a gets no interface call once it has removed itself, and b is still
    // called; on the second only b is left.
    EXPECT_EQ((Journal{"a:device+", "b:device+", "b:interface p+", "b:device+", "b:interface p+"}), m_journal);
}

TEST_F(DeviceNotificationTest, RemovingItselfDuringOtherBroadcastsSkipsNobody) {
    RecordingListener& leaving = listener("a");
    add(leaving);
    add(listener("b"));
    leaving.onDevice = [&] { DeviceNotification::removeListener(&leaving); };
    DEV_BROADCAST_HDR port{};
    port.dbch_size = sizeof(port);
    port.dbch_devicetype = DBT_DEVTYP_OEM;
    send(DBT_DEVICEARRIVAL, &port);
    send(DBT_DEVICEREMOVECOMPLETE, &port);
    // Removing a during the arrival must not make b's call be skipped.
    EXPECT_EQ((Journal{"a:device+", "b:device+", "b:device-"}), m_journal);
}

TEST_F(DeviceNotificationTest, ListenersAddedDuringABroadcastAreCalledToo) {
    RecordingListener& adding = listener("a");
    RecordingListener& late = listener("late");
    bool added = false;
    // The flag keeps late to a single registration even if this runs again.
    adding.onDevice = [&] {
        if (!added)
            add(late);
        added = true;
    };
    add(adding);
    DEV_BROADCAST_HDR port{};
    port.dbch_size = sizeof(port);
    port.dbch_devicetype = DBT_DEVTYP_OEM;
    send(DBT_DEVICEARRIVAL, &port);
    EXPECT_EQ((Journal{"a:device+", "late:device+"}), m_journal);
}

TEST_F(DeviceNotificationTest, DuplicateRegistrationsAreCalledTwiceAndRemovedOneAtATime) {
    RecordingListener& twice = listener("a");
    add(twice);
    add(twice);
    sendVolume(DBT_DEVICEARRIVAL, 0x4);
    DeviceNotification::removeListener(&twice);
    sendVolume(DBT_DEVICEARRIVAL, 0x4);
    DeviceNotification::removeListener(&twice);
    sendVolume(DBT_DEVICEARRIVAL, 0x4);
    // Two registrations give two calls; each removal drops one, leaving one call and then none,
    // three lines in all.
    EXPECT_EQ((Journal{"a:volume C+", "a:volume C+", "a:volume C+"}), m_journal);
}

TEST_F(DeviceNotificationTest, AddingWithoutTheWindowDoesNothingAndSaysSo) {
    DeviceNotification::destroyWindow();
    RecordingListener& early = listener("early");
    // Nothing is kept while no window exists, so the recreated window must not reach early.
    EXPECT_FALSE(DeviceNotification::addListener(&early));
    ASSERT_TRUE(DeviceNotification::ensureWindow());
    // The recreated window has a new handle, so it is looked up again.
    m_window = VM::GP::TEST::ownWindowTitled(windowName(codeVMQ7));
    sendVolume(DBT_DEVICEARRIVAL, 0x4);
    EXPECT_TRUE(m_journal.empty());
}

// A listener removed between an exit and the next start-up must not be
// called, destroyed perhaps, after that start-up.
TEST_F(DeviceNotificationTest, RemovingWithoutTheWindowStillRemoves) {
    RecordingListener& gone = listener("gone");
    // Added directly rather than through add, so TearDown does not remove it a second time.
    DeviceNotification::addListener(&gone);
    DeviceNotification::destroyWindow();
    DeviceNotification::removeListener(&gone);
    ASSERT_TRUE(DeviceNotification::ensureWindow());
    m_window = VM::GP::TEST::ownWindowTitled(windowName(codeVMQ7));
    sendVolume(DBT_DEVICEARRIVAL, 0x4);
    EXPECT_TRUE(m_journal.empty());
}

}  // namespace
