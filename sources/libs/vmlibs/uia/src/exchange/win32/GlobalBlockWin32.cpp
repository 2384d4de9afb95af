/*
 * Reads and builds global memory blocks: a scoped lock giving a block's bytes and size, and a copy
 * of a byte vector into a new block.
 */
#include "exchange/win32/GlobalBlockWin32.h"

#include <cstring>

namespace VM::UIA::DETAIL {

LockedGlobalBlock::LockedGlobalBlock(HGLOBAL block) : m_block(block) {
    if (m_block != nullptr)
        m_data = static_cast<const std::uint8_t*>(GlobalLock(m_block));
    // Size is read only once locked; a failed lock leaves data null and size 0.
    if (m_data != nullptr)
        m_size = GlobalSize(m_block);
}

LockedGlobalBlock::~LockedGlobalBlock() {
    if (m_data != nullptr)
        GlobalUnlock(m_block);
}

HGLOBAL globalBlockOf(const std::vector<std::uint8_t>& bytes, UINT flags) {
    HGLOBAL memory = GlobalAlloc(flags, bytes.size());
    if (memory == nullptr)
        return nullptr;
    void* data = GlobalLock(memory);
    // Freed so that failure leaks nothing.
    if (data == nullptr) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    GlobalUnlock(memory);
    return memory;
}

}  // namespace VM::UIA::DETAIL
