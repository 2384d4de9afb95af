/*
 * Wraps a C stdio stream, opened through the Win32 helpers, as a storage with an access mode, a
 * state and an optional file lock. open picks the fopen mode from the access and from whether the
 * file exists, takes the lock, and only then empties a locked file for writing. close flushes and
 * unlocks before it closes the stream. read and write pass through turnTo, which inserts the
 * positioning call that C streams need between a read and a write; seek64 resets that direction
 * record itself.
 */
#include "vm/gp/FileStorage.h"

#include "win32/FileWin32.h"

#include <filesystem>
#include <system_error>

namespace VM::GP {

FileStorage::~FileStorage() { close(); }

bool FileStorage::open(const std::wstring& path, std::int32_t access, std::int32_t lock) {
    if (isOpen())
        close();

    std::error_code error;
    // A status error fails the open only when the path is not reported missing. A missing file is
    // left to the mode choice below, where write and read-write create it.
    auto status = std::filesystem::status(std::filesystem::path(path), error);
    bool exists = status.type() != std::filesystem::file_type::not_found;
    if (error && exists)
        return false;

    const wchar_t* mode = nullptr;
    // An existing file opened for writing under a lock is emptied only once the
    // lock is held: a lock that fails must leave the file as it was.
    bool truncateWhenLocked = false;
    // Only the three exact access values are accepted; any other value, combinations included,
    // fails before a stream is made.
    switch (access) {
    case AccessRead:
        if (std::filesystem::is_directory(status))
            return false;
        mode = L"rb";
        break;
    case AccessWrite:
        truncateWhenLocked = exists && lock != NoLock;
        // Without a lock, or for a new file, wb creates or empties the file at once; r+b keeps the
        // contents until the truncation after locking.
        mode = truncateWhenLocked ? L"r+b" : L"wb";
        break;
    case AccessReadWrite:
        mode = exists ? L"r+b" : L"w+b";
        break;
    default:
        return false;
    }

    m_file = DETAIL::openFileWin32(path, mode);
    if (!m_file) {
        m_state = Error;
        return false;
    }
    bool locked = true;
    if (lock == LockOrFail)
        locked = tryLock();
    else if (lock == LockAndWait)
        locked = this->lock();
    // If emptying fails, the lock is released and the open fails as a failed lock would, leaving
    // no stream and the state Error.
    if (locked && truncateWhenLocked && !DETAIL::truncateFileWin32(m_file)) {
        unlock();
        locked = false;
    }
    if (!locked) {
        std::fclose(m_file);
        m_file = nullptr;
        m_state = Error;
        return false;
    }

    m_accessMode = access;
    m_state = Ok;
    m_locked = lock != NoLock;
    m_path = path;
    // The size is read by path after opening, so a file just emptied reports 0; a failing query
    // also gives 0 rather than failing the open.
    auto size = std::filesystem::file_size(std::filesystem::path(path), error);
    m_fileSize = error ? 0 : static_cast<std::int64_t>(size);
    return true;
}

void FileStorage::close() {
    // A failed open leaves state 3 without a file; closing clears that too.
    if (!isOpen())
        return;
    if (m_file) {
        if (m_locked) {
            std::fflush(m_file);
            unlock();
        }
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_accessMode = 0;
    m_state = Closed;
    m_fileSize = 0;
    m_path.clear();
    m_locked = false;
    m_direction = Direction::None;
}

void FileStorage::turnTo(Direction direction) {
    // C streams need a seek or flush between a read and a following write, and the reverse; a seek
    // by 0 from the current position supplies it without moving.
    if (m_direction != Direction::None && m_direction != direction)
        DETAIL::seekFileWin32(m_file, 0, SEEK_CUR);
    m_direction = direction;
}

bool FileStorage::identity(FileIdentity& out) const {
    return m_file && DETAIL::fileIdentityWin32(m_file, out.volume, out.index);
}

bool FileStorage::lock() { return DETAIL::lockFileWin32(m_file, true); }

bool FileStorage::tryLock() { return DETAIL::lockFileWin32(m_file, false); }

bool FileStorage::unlock() { return DETAIL::unlockFileWin32(m_file); }

std::size_t FileStorage::read(void* destination, std::size_t length) {
    if (!m_file || !canTransfer())
        return 0;
    // A file opened for writing may sit on a read-write stream (see open): it
    // reads nothing, as a write-only stream would.
    if (!(m_accessMode & AccessRead)) {
        m_state = Error;
        return 0;
    }
    turnTo(Direction::Reading);
    std::size_t count = std::fread(destination, 1, length, m_file);
    // A full read reports AtEnd when the stream has hit end of file; any short read becomes Error.
    // Example: asking for 10 bytes with 4 left returns 4 and sets Error.
    if (count == length)
        m_state = std::feof(m_file) ? AtEnd : Ok;
    else
        m_state = Error;
    return count;
}

std::size_t FileStorage::write(const void* source, std::size_t length) {
    if (!m_file || !admitWrite())
        return 0;
    turnTo(Direction::Writing);
    // A partial write returns 0, not the number of bytes that went out.
    if (std::fwrite(source, 1, length, m_file) != length) {
        m_state = Error;
        return 0;
    }
    m_state = Ok;
    return length;
}

std::int64_t FileStorage::tell64() {
    if (!m_file)
        return -1;
    // A negative result from the helper marks Error; with no stream, -1 is returned and the state
    // is left alone.
    std::int64_t position = DETAIL::tellFileWin32(m_file);
    if (position < 0)
        m_state = Error;
    return position;
}

void FileStorage::seek64(std::int64_t offset, std::int32_t origin) {
    if (!m_file || !canSeek(origin))
        return;
    int whence = 0;
    switch (origin) {
    case FromStart:
        whence = SEEK_SET;
        break;
    case FromPosition:
        whence = SEEK_CUR;
        break;
    case FromEnd:
        whence = SEEK_END;
        break;
    default:
        return;
    }
    // A seek is the positioning call that lets the stream change direction.
    m_direction = Direction::None;
    // A successful seek clears Error so transfers can resume; other states stay as they were.
    if (!DETAIL::seekFileWin32(m_file, offset, whence))
        m_state = Error;
    else if (m_state == Error)
        m_state = Ok;
}

}  // namespace VM::GP
