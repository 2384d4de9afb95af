#pragma once
// Per-thread OVERLAPPED records of one open device, so that requests from several
// threads never share an OVERLAPPED or an event.

#include "win32/IoctlWin32.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace VM::VHL2 {

class ThreadOverlappedRegistry {
public:
    struct tSlot : tRequestSlot {
        HANDLE event = nullptr;  // owned; also overlapped.hEvent
    };
    struct tRecord {
        tSlot slots[2];
        bool abandoned() const { return slots[0].abandoned || slots[1].abandoned; }
    };

    // Bit 0 gives every record an event in slot 0, bit 1 in slot 1.
    explicit ThreadOverlappedRegistry(int32_t flags);
    ~ThreadOverlappedRegistry();
    ThreadOverlappedRegistry(const ThreadOverlappedRegistry&) = delete;
    ThreadOverlappedRegistry& operator=(const ThreadOverlappedRegistry&) = delete;

    // The record of a thread (pass GetCurrentThreadId()), made on first use. It keeps its
    // address until the registry is destroyed, unless a slot of it is abandoned: the thread
    // then gets a new record, and the old one is never freed.
    tRecord& forCurrentThread(uint32_t threadId);

    std::size_t recordCount() const;

private:
    const int32_t m_flags;
    mutable std::shared_mutex m_lock;  // shared for look-ups, exclusive to add a record
    std::map<uint32_t, std::unique_ptr<tRecord>> m_records;
};

}  // namespace VM::VHL2
