#pragma once
// Typed values over a borrowed storage. Byte order 1 keeps values as they
// lie in memory (little-endian); any other value swaps 16- and 32-bit values.
// Reads do not report short storages: check the storage state after a run.

#include "vm/gp/IStorage.h"

#include <cstddef>
#include <cstdint>

namespace VM::GP {

class Stream {
public:
    static constexpr std::int32_t NativeByteOrder = 1;

    explicit Stream(IStorage* storage = nullptr) : m_storage(storage) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    IStorage* storage() const { return m_storage; }
    std::int32_t byteOrder() const { return m_byteOrder; }
    void setByteOrder(std::int32_t byteOrder) { m_byteOrder = byteOrder; }

    // Bytes that the storage does not deliver read as zero.
    std::uint8_t readUInt8();
    std::uint16_t readUInt16();
    std::int32_t readInt32();
    std::uint32_t readUInt32();

    // Each returns the storage's write count.
    std::size_t writeUInt8(std::uint8_t value);
    std::size_t writeInt32(std::int32_t value);
    std::size_t writeUInt32(std::uint32_t value);

protected:
    void setStorage(IStorage* storage) { m_storage = storage; }

private:
    void readBytes(void* destination, std::size_t length);
    std::size_t writeBytes(const void* source, std::size_t length);

    IStorage* m_storage = nullptr;
    std::int32_t m_byteOrder = NativeByteOrder;
};

}  // namespace VM::GP
