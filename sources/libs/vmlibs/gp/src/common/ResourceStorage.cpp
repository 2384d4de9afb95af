/*
 * Wraps a memory block in a MemoryStorage opened for reading, and forwards read, write, tell and
 * seek to it. After every call that can change the inner storage's state, that state is copied
 * back into m_state. attachMemory must run before any transfer. Until then, and after detach,
 * reads and writes return 0, tell64 returns -1 and seek64 does nothing.
 */
#include "vm/gp/ResourceStorage.h"

namespace VM::GP {

ResourceStorage::~ResourceStorage() = default;

// Null data fails and leaves any attached storage as it was. A zero size with non-null data is
// accepted.
bool ResourceStorage::attachMemory(const void* data, std::uint32_t size) {
    if (!data)
        return false;
    auto inner = std::make_unique<MemoryStorage>();
    inner->attach(data, static_cast<std::int64_t>(size));
    m_inner = std::move(inner);
    m_accessMode = AccessRead;
    m_state = m_inner->state();
    return true;
}

void ResourceStorage::detach() {
    m_inner.reset();
    m_accessMode = 0;
    m_state = Closed;
}

std::size_t ResourceStorage::read(void* destination, std::size_t length) {
    if (!m_inner || !canTransfer())
        return 0;
    std::size_t count = m_inner->read(destination, length);
    m_state = m_inner->state();
    return count;
}

std::size_t ResourceStorage::write(const void* source, std::size_t length) {
    if (!m_inner || !admitWrite())
        return 0;
    std::size_t count = m_inner->write(source, length);
    m_state = m_inner->state();
    return count;
}

std::int64_t ResourceStorage::tell64() { return m_inner && isOpen() ? m_inner->tell64() : -1; }

void ResourceStorage::seek64(std::int64_t offset, std::int32_t origin) {
    if (!m_inner || !canSeek(origin))
        return;
    m_inner->seek64(offset, origin);
    m_state = m_inner->state();
}

}  // namespace VM::GP
