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

    std::size_t blockCount() const { return blockCount_; }
    std::size_t usedElementCount() const { return usedElements_; }
    std::size_t nextBlockElementCount() const { return nextBlockElements_; }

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

    tSettings settings_;
    TUResourceTracker tracker_;
    tBlockHeader* firstBlock_ = nullptr;
    tBlockHeader* lastBlock_ = nullptr;
    tBlockHeader* firstFreeBlock_ = nullptr;
    tBlockHeader* lastFreeBlock_ = nullptr;
    std::size_t blockCount_ = 0;
    std::size_t usedElements_ = 0;
    std::size_t nextBlockElements_ = 0;
    std::size_t largestBlockElements_ = 0;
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
    std::recursive_mutex mutex_;
};

}  // namespace DETAIL

namespace DA {

// A shared pool with a reference-counted life: the first acquire sets it up
// with its first block, the last release frees every block.
class RegularAllocator : public DETAIL::TURegularAllocator {
public:
    using DETAIL::TURegularAllocator::TURegularAllocator;

    // False when the first block cannot be had; the pool is then not acquired.
    bool acquire();
    void release();

    int referenceCount() const { return references_; }
    bool isInitialised() const { return initialised_; }

private:
    int references_ = 0;
    bool initialised_ = false;
};

}  // namespace DA
}  // namespace VM::GP
