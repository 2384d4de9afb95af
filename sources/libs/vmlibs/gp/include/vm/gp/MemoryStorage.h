#pragma once
// A storage over a block of memory: either borrowed (never grows) or owned
// and growable.

#include "vm/gp/IStorage.h"

namespace VM::GP {

class MemoryStorage : public IStorage {
public:
    MemoryStorage() = default;
    ~MemoryStorage() override;

    // An owned, zero-filled block of `size` bytes, open for reading and
    // writing. A write beyond the end grows it to a multiple of `granularity`
    // when that is positive, else by `factor` times its size (repeatedly);
    // with neither the block stays fixed.
    bool create(std::int64_t size, std::int64_t granularity, float factor);
    // Borrowed bytes that must outlive the storage.
    bool attach(void* data, std::int64_t size, std::int32_t access);
    // Borrowed read-only bytes: writes are refused.
    bool attach(const void* data, std::int64_t size);
    void close();

    std::size_t read(void* destination, std::size_t length) override;
    std::size_t write(const void* source, std::size_t length) override;
    std::int64_t tell64() override;
    void seek64(std::int64_t offset, std::int32_t origin) override;

    const std::uint8_t* data() const { return m_data; }
    std::int64_t size() const { return m_size; }

private:
    bool grow(std::int64_t required);
    void updateEndState();

    bool m_owned = false;
    std::uint8_t* m_data = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_granularity = 0;
    float m_factor = 0.0f;
    std::int64_t m_position = 0;
};

}  // namespace VM::GP
