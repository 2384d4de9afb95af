#pragma once
// A read-only storage over the bytes of a module resource (or any block
// that outlives it), kept in an inner memory storage.

#include "vm/gp/IStorage.h"
#include "vm/gp/MemoryStorage.h"

#include <memory>

namespace VM::GP {

class ResourceStorage : public IStorage {
public:
    ResourceStorage() = default;
    ~ResourceStorage() override;

    // Null data is refused; otherwise the storage reads the block from its start.
    bool attachMemory(const void* data, std::uint32_t size);
    // Back to closed, without a block.
    void detach();

    std::size_t read(void* destination, std::size_t length) override;
    std::size_t write(const void* source, std::size_t length) override;
    std::int64_t tell64() override;
    void seek64(std::int64_t offset, std::int32_t origin) override;

private:
    std::unique_ptr<MemoryStorage> m_inner;
};

}  // namespace VM::GP
