#pragma once
// A pool of fixed-size elements carved from growing blocks. Elements are
// handed out and taken back one by one without touching the general heap;
// a block that empties is given back, except the first one.

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace VM::GP {
namespace DETAIL {

class ResourceTrackerBase {
public:
    virtual ~ResourceTrackerBase();
};

class TUResourceTracker : public ResourceTrackerBase {};

// Where block memory comes from; the pool itself never calls the heap directly.
class RegularAllocatorBase {
public:
    virtual void* allocateBlock(std::size_t bytes);
    virtual void freeBlock(void* memory);
    virtual ~RegularAllocatorBase();
};

// The block and element bookkeeping, without locking.
class TURegularAllocatorWT : public RegularAllocatorBase {
public:
    enum eFlags : std::uint32_t {
        OneBlockOnly = 1u << 0,
        AlignElementArea32 = 1u << 2,
    };

    struct tSettings {
        std::size_t elementSize = 0;
        std::size_t firstBlockElements = 8192;
        std::size_t maxBlockElements = 6710886;
        std::uint32_t flags = 0;
    };

    explicit TURegularAllocatorWT(const tSettings& settings);
    ~TURegularAllocatorWT() override;

    TURegularAllocatorWT(const TURegularAllocatorWT&) = delete;
    TURegularAllocatorWT& operator=(const TURegularAllocatorWT&) = delete;

    std::size_t blockCount() const { return m_blockCount; }
    std::size_t usedElementCount() const { return m_usedElements; }
    std::size_t nextBlockElementCount() const { return m_nextBlockElements; }

protected:
    struct tBlockHeader;

    // Back to the first block size; used when the pool starts (again).
    void loadSettings();
    // False when refused: one-block pools that have their block, or no memory.
    bool addBlock();
    // Null when no block has room and none can be added.
    void* takeElement();
    void returnElement(void* element);
    void freeAllBlocks();

private:
    void linkFree(tBlockHeader* block);
    void unlinkFree(tBlockHeader* block);
    void unlinkAll(tBlockHeader* block);
    std::size_t elementStride() const;

    tSettings m_settings;
    TUResourceTracker m_tracker;
    tBlockHeader* m_firstBlock = nullptr;
    tBlockHeader* m_lastBlock = nullptr;
    tBlockHeader* m_firstFreeBlock = nullptr;
    tBlockHeader* m_lastFreeBlock = nullptr;
    std::size_t m_blockCount = 0;
    std::size_t m_usedElements = 0;
    std::size_t m_nextBlockElements = 0;
    std::size_t m_largestBlockElements = 0;
};

// Adds the lock: every allocation and release may come from any thread.
class TURegularAllocator : public TURegularAllocatorWT {
public:
    using TURegularAllocatorWT::TURegularAllocatorWT;

    // Throws std::bad_alloc when no element can be had.
    void* allocate();
    // Null is ignored.
    void free(void* element);

protected:
    std::recursive_mutex m_mutex;
};

}  // namespace DETAIL

namespace DA {

// A shared pool with a reference-counted life: the first acquire sets it up
// with its first block, the last release frees every block unless elements
// are still in use; those blocks then stay until the pool itself goes.
class RegularAllocator : public DETAIL::TURegularAllocator {
public:
    using DETAIL::TURegularAllocator::TURegularAllocator;

    // False when the first block cannot be had; the pool is then not acquired.
    bool acquire();
    void release();

    int referenceCount() const { return m_references; }
    bool isInitialised() const { return m_initialised; }

private:
    int m_references = 0;
    bool m_initialised = false;
};

}  // namespace DA
}  // namespace VM::GP
