#pragma once
// A byte store with a position and a state code. Failures set the state and
// return counts; storages never throw on input or output.

#include <cstddef>
#include <cstdint>

namespace VM::GP {

class IStorage {
public:
    // State codes.
    static constexpr std::int32_t Closed = 0;
    static constexpr std::int32_t Ok = 1;
    static constexpr std::int32_t AtEnd = 2;
    static constexpr std::int32_t Error = 3;

    // Access modes (bits).
    static constexpr std::int32_t AccessRead = 1;
    static constexpr std::int32_t AccessWrite = 2;
    static constexpr std::int32_t AccessReadWrite = 3;

    // Seek origins.
    static constexpr std::int32_t FromStart = 0;
    static constexpr std::int32_t FromPosition = 1;
    static constexpr std::int32_t FromEnd = 2;

    IStorage() = default;
    IStorage(const IStorage&) = delete;
    IStorage& operator=(const IStorage&) = delete;
    virtual ~IStorage();

    virtual bool isOpen() const;
    // Both transfer nothing and return 0 unless the state is Ok or AtEnd.
    virtual std::size_t read(void* destination, std::size_t length) = 0;
    virtual std::size_t write(const void* source, std::size_t length) = 0;
    virtual std::int64_t tell();
    // -1 when closed.
    virtual std::int64_t tell64() = 0;
    virtual void seek(std::int32_t offset, std::int32_t origin);
    // A seek FromPosition is ignored unless the state is Ok or AtEnd.
    virtual void seek64(std::int64_t offset, std::int32_t origin) = 0;

    std::int32_t accessMode() const { return m_accessMode; }
    std::int32_t state() const { return m_state; }
    std::int32_t flags() const { return m_flags; }

protected:
    bool canTransfer() const { return m_state == Ok || m_state == AtEnd; }
    bool canSeek(std::int32_t origin) const { return origin != FromPosition || canTransfer(); }
    // A write on a storage opened without write access is an error, so that
    // read-only memory (module resources) is never touched.
    bool admitWrite();

    std::int32_t m_accessMode = 0;
    std::int32_t m_state = Closed;
    std::int32_t m_flags = 0;
};

}  // namespace VM::GP
