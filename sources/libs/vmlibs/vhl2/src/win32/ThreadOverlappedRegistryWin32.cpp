/*
 * Gives each thread its own record of two request slots for one device, created on first use.
 * Look-ups take the shared lock. A missing or abandoned record is replaced under the exclusive
 * lock. Abandoned records are released but never freed, both there and in the destructor, because
 * the driver may still write into them.
 */
#include "win32/ThreadOverlappedRegistryWin32.h"

#include <mutex>

namespace VM::VHL2 {

ThreadOverlappedRegistry::ThreadOverlappedRegistry(int32_t flags) : m_flags(flags) {}

ThreadOverlappedRegistry::~ThreadOverlappedRegistry() {
    for (auto& entry : m_records) {
        if (entry.second->abandoned()) {
            entry.second.release();  // the driver may still complete into it
            continue;
        }
        for (tSlot& slot : entry.second->slots) {
            if (slot.event)
                CloseHandle(slot.event);
        }
    }
}

ThreadOverlappedRegistry::tRecord& ThreadOverlappedRegistry::forCurrentThread(uint32_t threadId) {
    {
        std::shared_lock<std::shared_mutex> shared(m_lock);
        auto found = m_records.find(threadId);
        if (found != m_records.end() && !found->second->abandoned())
            return *found->second;
    }
    std::unique_lock<std::shared_mutex> exclusive(m_lock);
    // operator[] inserts an empty pointer for a new thread id. std::map nodes keep references
    // handed out earlier valid across later insertions.
    std::unique_ptr<tRecord>& entry = m_records[threadId];
    if (entry && entry->abandoned())
        entry.release();  // left to the driver, which may still complete into it
    if (!entry) {
        entry = std::make_unique<tRecord>();
        tRecord& record = *entry;
        for (int i = 0; i < 2; ++i) {
            if (m_flags & (1 << i)) {
                record.slots[i].event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
                record.slots[i].overlapped.hEvent = record.slots[i].event;
            }
        }
    }
    return *entry;
}

std::size_t ThreadOverlappedRegistry::recordCount() const {
    std::shared_lock<std::shared_mutex> shared(m_lock);
    return m_records.size();
}

}  // namespace VM::VHL2
