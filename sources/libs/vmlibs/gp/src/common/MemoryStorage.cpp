/*
 * Presents a byte block as storage: either an owned, zero-filled block that write may enlarge, or
 * a caller's buffer attached without ownership that never grows. Reads and writes copy at the
 * position and clip at the end of the block, setting Error when they fall short; reaching the end
 * exactly gives AtEnd.
 */
#include "vm/gp/MemoryStorage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace VM::GP {

MemoryStorage::~MemoryStorage() { close(); }

bool MemoryStorage::create(std::int64_t size, std::int64_t granularity, float factor) {
    close();
    if (size < 0)
        return false;
    // Zero-initialised; a size of 0 gives a valid empty block.
    auto* block = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]();
    if (!block)
        return false;
    m_owned = true;
    m_data = block;
    m_size = size;
    m_granularity = granularity;
    m_factor = factor;
    m_accessMode = AccessReadWrite;
    m_state = Ok;
    return true;
}

bool MemoryStorage::attach(void* data, std::int64_t size, std::int32_t access) {
    close();
    if (!data || size < 0)
        return false;
    m_data = static_cast<std::uint8_t*>(data);
    m_size = size;
    m_accessMode = access;
    m_state = Ok;
    return true;
}

bool MemoryStorage::attach(const void* data, std::int64_t size) {
    // The write refusal of AccessRead keeps the const promise.
    return attach(const_cast<void*>(data), size, AccessRead);
}

void MemoryStorage::close() {
    // An attached buffer is never freed here; it stays the caller's.
    if (m_owned)
        delete[] m_data;
    m_owned = false;
    m_data = nullptr;
    m_size = 0;
    m_granularity = 0;
    m_factor = 0.0f;
    m_position = 0;
    m_accessMode = 0;
    m_state = Closed;
}

void MemoryStorage::updateEndState() {
    // Error survives reaching the end, so a clipped read or write still reports it.
    if (m_position == m_size && m_state != Closed && m_state != Error)
        m_state = AtEnd;
}

std::size_t MemoryStorage::read(void* destination, std::size_t length) {
    if (!canTransfer())
        return 0;
    auto available = static_cast<std::uint64_t>(m_size - m_position);
    std::size_t count = length;
    // Example: with size 10 and position 8, a 5-byte read copies 2, sets Error and leaves the
    // position at 10.
    if (length > available) {
        m_state = Error;
        count = static_cast<std::size_t>(available);
    }
    if (count > 0)
        std::memcpy(destination, m_data + m_position, count);
    m_position += static_cast<std::int64_t>(count);
    updateEndState();
    return count;
}

bool MemoryStorage::grow(std::int64_t required) {
    // Only owned blocks grow; with an attached buffer, write clips instead.
    if (!m_owned)
        return false;
    std::int64_t newSize = 0;
    if (m_granularity > 0) {
        if (required > std::numeric_limits<std::int64_t>::max() - m_granularity)
            return false;
        // Rounds up to a multiple: granularity 4096 and required 5000 give 8192.
        newSize = (required + m_granularity - 1) / m_granularity * m_granularity;
    } else {
        if (m_factor <= 0.0f)
            return false;
        // An empty block has nothing to multiply; small blocks must still
        // grow by at least a byte per round.
        newSize = m_size > 0 ? m_size : required;
        // Example: factor 0.5, size 100 and required 180 grow the block from 100 to 150 to 225.
        while (newSize < required) {
            auto step = static_cast<double>(newSize) * m_factor;
            if (step > static_cast<double>(std::numeric_limits<std::int64_t>::max() - newSize))
                return false;
            newSize += std::max<std::int64_t>(1, static_cast<std::int64_t>(step));
        }
    }
    if (static_cast<std::uint64_t>(newSize) > std::numeric_limits<std::size_t>::max())
        return false;
    auto* block = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(newSize)]();
    if (!block)
        return false;
    // Only bytes before the position are copied; later bytes of the old block read back as zero.
    if (m_position > 0)
        std::memcpy(block, m_data, static_cast<std::size_t>(m_position));
    delete[] m_data;
    m_data = block;
    m_size = newSize;
    // Growth clears an earlier Error before the write goes on.
    m_state = Ok;
    return true;
}

std::size_t MemoryStorage::write(const void* source, std::size_t length) {
    if (!admitWrite())
        return 0;
    auto available = static_cast<std::uint64_t>(m_size - m_position);
    std::size_t count = length;
    if (length > available) {
        auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - m_position);
        // A length that would push the position past the int64 range counts as a failed growth.
        bool grown = length <= limit && grow(m_position + static_cast<std::int64_t>(length));
        if (!grown) {
            m_state = Error;
            count = static_cast<std::size_t>(available);
        }
    }
    if (count > 0)
        std::memcpy(m_data + m_position, source, count);
    m_position += static_cast<std::int64_t>(count);
    updateEndState();
    return count;
}

std::int64_t MemoryStorage::tell64() { return isOpen() ? m_position : -1; }

void MemoryStorage::seek64(std::int64_t offset, std::int32_t origin) {
    if (!isOpen() || !canSeek(origin))
        return;
    // An origin other than the three keeps the current position as base with offset 0, so nothing
    // moves.
    std::int64_t base = m_position;
    if (origin == FromStart)
        base = 0;
    else if (origin == FromEnd)
        base = m_size;
    else if (origin != FromPosition)
        offset = 0;
    // Offsets are bounded by the block, so only a target outside [0, size]
    // needs care; compare without forming an overflowing sum.
    if ((offset < 0 && offset < -base) || (offset > 0 && offset > m_size - base)) {
        m_state = Error;
        return;
    }
    m_position = base + offset;
    // Example: with size 100, FromEnd with -30 lands on 70 and sets Ok; +1 sets Error and leaves
    // the position where it was.
    m_state = m_position == m_size ? AtEnd : Ok;
}

}  // namespace VM::GP
