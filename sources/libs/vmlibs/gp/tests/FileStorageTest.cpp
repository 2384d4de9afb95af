// Opening, writing and locking files.

#include "TempFolder.h"

#include "vm/gp/FileStorage.h"

#include <gtest/gtest.h>

namespace VM::GP {
namespace {

// Each test gets a fresh temporary folder. m_folder.file() gives the full wide path that
// FileStorage takes.
class FileStorageTest : public ::testing::Test {
protected:
    Testing::TempFolder m_folder;
};

// Each refusal leaves its own state: a missing file gives Error, while a directory, or access mode
// 0 or 4, gives Closed. Success gives Ok, and write access creates a file that does not exist yet.
TEST_F(FileStorageTest, OpenRefusalsLeaveTheirStates) {
    m_folder.write("existing.txt", "abc");
    std::filesystem::create_directory(m_folder.path() / "folder");
    struct Case {
        const char* name;
        std::int32_t access;
        bool opens;
        std::int32_t state;
    } cases[] = {
        {"missing.txt", IStorage::AccessRead, false, IStorage::Error},
        {"folder", IStorage::AccessRead, false, IStorage::Closed},
        {"existing.txt", 0, false, IStorage::Closed},
        {"existing.txt", 4, false, IStorage::Closed},
        {"existing.txt", IStorage::AccessRead, true, IStorage::Ok},
        {"created.txt", IStorage::AccessWrite, true, IStorage::Ok},
        {"also-created.txt", IStorage::AccessReadWrite, true, IStorage::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with access " + std::to_string(c.access));
        // A new storage for every case, so no state carries over from the case before.
        FileStorage file;
        EXPECT_EQ(file.open(m_folder.file(c.name), c.access, FileStorage::NoLock), c.opens);
        EXPECT_EQ(file.state(), c.state);
        // A refused open records neither an access mode nor a path: they read as 0 and an empty
        // string.
        EXPECT_EQ(file.accessMode(), c.opens ? c.access : 0);
        EXPECT_EQ(file.path(), c.opens ? m_folder.file(c.name) : std::wstring());
    }
}

TEST_F(FileStorageTest, AFailedOpenIsClosedByTheNextOpen) {
    std::filesystem::create_directory(m_folder.path() / "folder");
    FileStorage file;
    EXPECT_FALSE(file.open(m_folder.file("missing.txt"), IStorage::AccessRead, FileStorage::NoLock));
    EXPECT_EQ(file.state(), IStorage::Error);
    // The earlier Error state does not stick. The second refusal ends in Closed, so each open
    // starts from a cleared state.
    EXPECT_FALSE(file.open(m_folder.file("folder"), IStorage::AccessRead, FileStorage::NoLock));
    EXPECT_EQ(file.state(), IStorage::Closed);
}

TEST_F(FileStorageTest, WritesAndUpdates) {
    FileStorage file;
    ASSERT_TRUE(file.open(m_folder.file("data.bin"), IStorage::AccessWrite, FileStorage::NoLock));
    // Write-only opening creates the file empty, and each write moves the position forward by the
    // bytes written.
    EXPECT_EQ(file.fileSize(), 0);
    EXPECT_EQ(file.write("hello world", 11), 11u);
    EXPECT_EQ(file.tell64(), 11);
    file.close();
    EXPECT_EQ(file.state(), IStorage::Closed);
    EXPECT_EQ(m_folder.read("data.bin"), "hello world");

    // Read-and-write keeps an existing file.
    ASSERT_TRUE(file.open(m_folder.file("data.bin"), IStorage::AccessReadWrite, FileStorage::NoLock));
    EXPECT_EQ(file.fileSize(), 11);
    // Offset 6 starts "world", so the 5-byte write replaces exactly those bytes and the size stays
    // 11.
    file.seek64(6, IStorage::FromStart);
    EXPECT_EQ(file.write("WORLD", 5), 5u);
    file.seek64(0, IStorage::FromStart);
    char buffer[5] = {};
    EXPECT_EQ(file.read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    file.close();
    EXPECT_EQ(m_folder.read("data.bin"), "hello WORLD");

    // Write-only truncates.
    ASSERT_TRUE(file.open(m_folder.file("data.bin"), IStorage::AccessWrite, FileStorage::NoLock));
    file.close();
    EXPECT_EQ(m_folder.read("data.bin"), "");
}

// stdio needs a positioning call between a read and a write on one stream;
// the storage makes it, so callers may turn from one to the other freely.
TEST_F(FileStorageTest, ReadsAndWritesMayFollowEachOther) {
    const std::wstring path = m_folder.write("turns.bin", "hello world");
    FileStorage file;
    ASSERT_TRUE(file.open(path, IStorage::AccessReadWrite, FileStorage::NoLock));
    char buffer[5] = {};
    // The trace runs as follows. After reading "hello" the position is 5, so "_" replaces the
    // space, and reading 3 bytes gives "wor" from offsets 6 to 8. "L" then replaces offset 9,
    // tell64 reports 10, and the last read gets "d".
    EXPECT_EQ(file.read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file.write("_", 1), 1u);
    EXPECT_EQ(file.read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "wor");
    EXPECT_EQ(file.write("L", 1), 1u);
    EXPECT_EQ(file.tell64(), 10);
    EXPECT_EQ(file.read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], 'd');
    EXPECT_EQ(file.state(), IStorage::Ok);
    file.close();
    EXPECT_EQ(m_folder.read("turns.bin"), "hello_worLd");
}

TEST_F(FileStorageTest, OpeningAgainClosesFirst) {
    const std::wstring first = m_folder.write("first.txt", "1");
    const std::wstring second = m_folder.write("second.txt", "22");
    FileStorage file;
    ASSERT_TRUE(file.open(first, IStorage::AccessRead, FileStorage::LockOrFail));
    // The second open closes the first file, taking its lock with it, and the new file is opened
    // without a lock.
    ASSERT_TRUE(file.open(second, IStorage::AccessRead, FileStorage::NoLock));
    EXPECT_EQ(file.path(), second);
    EXPECT_EQ(file.fileSize(), 2);
    EXPECT_FALSE(file.isLocked());

    // The first file's lock went with it.
    FileStorage other;
    // Only possible if the first file's lock was released when the second open closed it.
    EXPECT_TRUE(other.open(first, IStorage::AccessRead, FileStorage::LockOrFail));
}

TEST_F(FileStorageTest, AnExclusiveLockKeepsOthersOut) {
    const std::wstring path = m_folder.write("locked.txt", "data");
    FileStorage holder;
    ASSERT_TRUE(holder.open(path, IStorage::AccessReadWrite, FileStorage::LockOrFail));
    EXPECT_TRUE(holder.isLocked());

    FileStorage other;
    // A refused lock leaves Error. The same file can still be opened without a lock, but its
    // tryLock then fails while the holder keeps its lock.
    EXPECT_FALSE(other.open(path, IStorage::AccessRead, FileStorage::LockOrFail));
    EXPECT_EQ(other.state(), IStorage::Error);
    ASSERT_TRUE(other.open(path, IStorage::AccessRead, FileStorage::NoLock));
    EXPECT_FALSE(other.tryLock());

    holder.close();
    // Once the holder closes, the lock is free, and tryLock and unlock both succeed.
    EXPECT_TRUE(other.tryLock());
    EXPECT_TRUE(other.unlock());
    other.close();

    // Waiting for a free file takes the lock at once.
    ASSERT_TRUE(holder.open(path, IStorage::AccessRead, FileStorage::LockAndWait));
    EXPECT_TRUE(holder.isLocked());
    // other is reused here after its close.
    EXPECT_FALSE(other.open(path, IStorage::AccessRead, FileStorage::LockOrFail));
}

// Opening for writing under a lock that another holds fails and leaves the file
// whole; with the lock taken, the file is emptied as "wb" would.
TEST_F(FileStorageTest, AWriteOpenWhoseLockFailsLeavesTheFileWhole) {
    const std::wstring path = m_folder.write("kept.txt", "precious");
    FileStorage holder;
    ASSERT_TRUE(holder.open(path, IStorage::AccessRead, FileStorage::LockOrFail));
    FileStorage writer;
    // The refused write open must not truncate first: all 8 bytes of "precious" are still there.
    EXPECT_FALSE(writer.open(path, IStorage::AccessWrite, FileStorage::LockOrFail));
    EXPECT_EQ(writer.state(), IStorage::Error);
    EXPECT_EQ(8u, std::filesystem::file_size(std::filesystem::path(path)));
    holder.close();

    ASSERT_TRUE(writer.open(path, IStorage::AccessWrite, FileStorage::LockOrFail));
    EXPECT_TRUE(writer.isLocked());
    EXPECT_EQ(0u, std::filesystem::file_size(std::filesystem::path(path)));
    // With the lock taken, the file is emptied and writing starts at offset 0.
    EXPECT_EQ(0, writer.tell64());
    EXPECT_EQ(2u, writer.write("ok", 2));
    char byte = 0;
    EXPECT_EQ(0u, writer.read(&byte, 1)) << "opened for writing only";
    writer.close();
    EXPECT_EQ(2u, std::filesystem::file_size(std::filesystem::path(path)));
}

TEST_F(FileStorageTest, LocksNeedAnOpenFile) {
    FileStorage file;
    // A storage that was never opened refuses all three lock calls.
    EXPECT_FALSE(file.lock());
    EXPECT_FALSE(file.tryLock());
    EXPECT_FALSE(file.unlock());
}

// Identities follow Windows name matching: case is ignored, trailing dots and spaces are dropped,
// and ".." segments are resolved. Distinct files, including the two names that differ only in
// their escaped bytes, must still differ.
TEST_F(FileStorageTest, EverySpellingOfOneFileHasOneIdentity) {
    m_folder.write("Font.TTF", "one");
    m_folder.write("F\xC3\xB6nt.ttf", "two");
    m_folder.write("other.ttf", "three");
    std::filesystem::create_directory(m_folder.path() / "sub");
    // Each call opens and then closes its own storage, so only the returned identity values are
    // compared.
    const auto identityOf = [this](const std::string& name) {
        FileStorage file;
        FileIdentity identity;
        EXPECT_TRUE(file.open(m_folder.file(name), IStorage::AccessRead, FileStorage::NoLock)) << name;
        EXPECT_TRUE(file.identity(identity)) << name;
        return identity;
    };

    struct Case {
        const char* name;
        const char* file;
        bool same;
    } cases[] = {
        {"font.ttf", "Font.TTF", true},
        {"FONT.TTF", "Font.TTF", true},
        {"Font.TTF.", "Font.TTF", true},
        {"Font.TTF ", "Font.TTF", true},
        {"Font.TTF. .", "Font.TTF", true},
        {"sub\\..\\Font.TTF", "Font.TTF", true},
        {"F\xC3\x96NT.TTF", "F\xC3\xB6nt.ttf", true},
        {"other.ttf", "Font.TTF", false},
        {"F\xC3\xB6nt.ttf", "Font.TTF", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " against " + c.file);
        EXPECT_EQ(identityOf(c.name) == identityOf(c.file), c.same);
    }
    FileStorage closed;
    FileIdentity none;
    // A storage with no open file reports no identity.
    EXPECT_FALSE(closed.identity(none));
}

}  // namespace
}  // namespace VM::GP
