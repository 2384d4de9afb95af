#include "win32/ThreadOverlappedRegistryWin32.h"

#include <mutex>

namespace VM::VHL2 {

ThreadOverlappedRegistry::ThreadOverlappedRegistry(int32_t flags) : flags(flags) {}

ThreadOverlappedRegistry::~ThreadOverlappedRegistry()
{
    for (auto& entry : records) {
        for (tSlot& slot : entry.second.slots) {
            if (slot.event)
                CloseHandle(slot.event);
        }
    }
}

ThreadOverlappedRegistry::tRecord& ThreadOverlappedRegistry::forCurrentThread(uint32_t threadId)
{
    {
        std::shared_lock<std::shared_mutex> shared(lock);
        auto found = records.find(threadId);
        if (found != records.end())
            return found->second;
    }
    std::unique_lock<std::shared_mutex> exclusive(lock);
    auto inserted = records.try_emplace(threadId);
    tRecord& record = inserted.first->second;
    if (inserted.second) {
        for (int i = 0; i < 2; ++i) {
            if (flags & (1 << i)) {
                record.slots[i].event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
                record.slots[i].overlapped.hEvent = record.slots[i].event;
            }
        }
    }
    return record;
}

std::size_t ThreadOverlappedRegistry::recordCount() const
{
    std::shared_lock<std::shared_mutex> shared(lock);
    return records.size();
}

}  // namespace VM::VHL2
