#pragma once
// A storage over a C stdio file, optionally holding an exclusive lock on it.

#include "vm/gp/IStorage.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>

namespace VM::GP {

// What names one file on its volume, whatever spelling of its path opened it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator<(const FileIdentity& other) const {
        return std::tie(volume, index) < std::tie(other.volume, other.index);
    }
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};

class FileStorage : public IStorage {
public:
    // Lock modes of open.
    static constexpr std::int32_t NoLock = 0;
    static constexpr std::int32_t LockOrFail = 1;
    static constexpr std::int32_t LockAndWait = 2;

    FileStorage() = default;
    ~FileStorage() override;

    // Access 1 reads an existing file, 2 creates or truncates, 3 updates an
    // existing file or creates a new one.
    bool open(const std::wstring& path, std::int32_t access, std::int32_t lock);
    void close();

    // Exclusive lock over the whole file: lock waits, tryLock fails at once.
    bool lock();
    bool tryLock();
    bool unlock();

    std::size_t read(void* destination, std::size_t length) override;
    std::size_t write(const void* source, std::size_t length) override;
    std::int64_t tell64() override;
    void seek64(std::int64_t offset, std::int32_t origin) override;

    const std::wstring& path() const { return m_path; }
    // The size when the file was opened.
    std::int64_t fileSize() const { return m_fileSize; }
    bool isLocked() const { return m_locked; }
    // The open file's identity; false when the system does not tell it.
    bool identity(FileIdentity& out) const;

private:
    enum class Direction { None, Reading, Writing };
    // stdio loses data when a read follows a write (or the reverse) on one
    // stream without a positioning call in between.
    void turnTo(Direction direction);

    std::wstring m_path;
    std::FILE* m_file = nullptr;
    std::int64_t m_fileSize = 0;
    bool m_locked = false;
    Direction m_direction = Direction::None;
};

}  // namespace VM::GP
