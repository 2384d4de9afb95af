#pragma once
// Global memory blocks, the medium of the clipboard and of drag and drop.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VM::UIA::DETAIL {

// Locks a block for its scope; no data when the handle is not global memory.
class LockedGlobalBlock {
public:
    explicit LockedGlobalBlock(HGLOBAL block);
    ~LockedGlobalBlock();
    LockedGlobalBlock(const LockedGlobalBlock&) = delete;
    LockedGlobalBlock& operator=(const LockedGlobalBlock&) = delete;

    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    HGLOBAL m_block;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
};

// A new block of exactly these bytes; null when allocation fails.
HGLOBAL globalBlockOf(const std::vector<std::uint8_t>& bytes, UINT flags);

}  // namespace VM::UIA::DETAIL
