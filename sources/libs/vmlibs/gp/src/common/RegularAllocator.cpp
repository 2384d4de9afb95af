#include "vm/gp/RegularAllocator.h"

#include <algorithm>
#include <limits>
#include <new>

namespace VM::GP {
namespace DETAIL {

ResourceTrackerBase::~ResourceTrackerBase() = default;

void* RegularAllocatorBase::allocateBlock(std::size_t bytes) { return new char[bytes]; }

void RegularAllocatorBase::freeBlock(void* memory) { delete[] static_cast<char*>(memory); }

RegularAllocatorBase::~RegularAllocatorBase() = default;

struct TURegularAllocatorWT::tBlockHeader {
    tBlockHeader* previous;
    tBlockHeader* next;
    tBlockHeader* previousFree;
    tBlockHeader* nextFree;
    void* freeChain;  // first free element (its body holds the link to the next)
    std::size_t used;
    std::size_t count;
    void* memory;  // what allocateBlock returned, when the header had to move for alignment
};

namespace {

// Every element is preceded by a pointer to its block.
struct ElementHeader {
    void* block;
};

constexpr std::size_t kAlignExtra = 24;

void*& chainLink(void* element) { return *static_cast<void**>(element); }

ElementHeader* headerOf(void* element) {
    return reinterpret_cast<ElementHeader*>(static_cast<char*>(element) - sizeof(ElementHeader));
}

}  // namespace

TURegularAllocatorWT::TURegularAllocatorWT(const tSettings& settings) : settings_(settings) {
    // An element must at least hold the free-chain link and keep the next header aligned.
    const std::size_t align = alignof(void*);
    settings_.elementSize = std::max(settings_.elementSize, sizeof(void*));
    settings_.elementSize = (settings_.elementSize + align - 1) / align * align;
    settings_.firstBlockElements = std::max<std::size_t>(settings_.firstBlockElements, 1);
    settings_.maxBlockElements = std::max(settings_.maxBlockElements, settings_.firstBlockElements);
    loadSettings();
}

TURegularAllocatorWT::~TURegularAllocatorWT() { freeAllBlocks(); }

std::size_t TURegularAllocatorWT::elementStride() const {
    return sizeof(ElementHeader) + settings_.elementSize;
}

void TURegularAllocatorWT::loadSettings() {
    nextBlockElements_ = settings_.firstBlockElements;
    largestBlockElements_ = 0;
}

bool TURegularAllocatorWT::addBlock() {
    if ((settings_.flags & OneBlockOnly) && firstBlock_)
        return false;
    const std::size_t count = nextBlockElements_;
    const std::size_t extra = sizeof(tBlockHeader) + ((settings_.flags & AlignElementArea32) ? kAlignExtra : 0);
    if (count > (std::numeric_limits<std::size_t>::max() - extra) / elementStride())
        return false;
    void* memory = nullptr;
    try {
        memory = allocateBlock(count * elementStride() + extra);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!memory)
        return false;

    auto* block = static_cast<tBlockHeader*>(memory);
    char* elements = static_cast<char*>(memory) + sizeof(tBlockHeader);
    if (settings_.flags & AlignElementArea32) {
        // The header moves with the element area, so it stays right before it.
        const auto address = reinterpret_cast<std::uintptr_t>(elements);
        const std::size_t shift = (32 - address % 32) % 32;
        elements += shift;
        block = reinterpret_cast<tBlockHeader*>(elements - sizeof(tBlockHeader));
    }
    *block = tBlockHeader{lastBlock_, nullptr, nullptr, nullptr, nullptr, 0, count, memory};

    // Chain the elements in address order.
    void* chain = nullptr;
    for (std::size_t i = count; i-- > 0;) {
        void* element = elements + i * elementStride() + sizeof(ElementHeader);
        headerOf(element)->block = block;
        chainLink(element) = chain;
        chain = element;
    }
    block->freeChain = chain;

    if (lastBlock_)
        lastBlock_->next = block;
    else
        firstBlock_ = block;
    lastBlock_ = block;
    ++blockCount_;
    linkFree(block);

    largestBlockElements_ = std::max(largestBlockElements_, count);
    if (nextBlockElements_ >= largestBlockElements_)
        nextBlockElements_ = std::min(nextBlockElements_ * 2, settings_.maxBlockElements);
    return true;
}

void* TURegularAllocatorWT::takeElement() {
    if (!firstFreeBlock_ && !addBlock())
        return nullptr;
    tBlockHeader* block = firstFreeBlock_;
    void* element = block->freeChain;
    block->freeChain = chainLink(element);
    headerOf(element)->block = block;
    ++block->used;
    ++usedElements_;
    if (block->used == block->count)
        unlinkFree(block);
    return element;
}

void TURegularAllocatorWT::returnElement(void* element) {
    auto* block = static_cast<tBlockHeader*>(headerOf(element)->block);
    chainLink(element) = block->freeChain;
    block->freeChain = element;
    const bool wasFull = block->used == block->count;
    --block->used;
    --usedElements_;
    if (wasFull)
        linkFree(block);
    if (block->used == 0 && block != firstBlock_) {
        unlinkFree(block);
        unlinkAll(block);
        if (block->count == largestBlockElements_)
            nextBlockElements_ = block->count;
        freeBlock(block->memory);
    }
}

void TURegularAllocatorWT::freeAllBlocks() {
    while (firstBlock_) {
        tBlockHeader* block = firstBlock_;
        firstBlock_ = block->next;
        freeBlock(block->memory);
    }
    lastBlock_ = firstFreeBlock_ = lastFreeBlock_ = nullptr;
    blockCount_ = 0;
    usedElements_ = 0;
}

void TURegularAllocatorWT::linkFree(tBlockHeader* block) {
    block->previousFree = lastFreeBlock_;
    block->nextFree = nullptr;
    if (lastFreeBlock_)
        lastFreeBlock_->nextFree = block;
    else
        firstFreeBlock_ = block;
    lastFreeBlock_ = block;
}

void TURegularAllocatorWT::unlinkFree(tBlockHeader* block) {
    (block->previousFree ? block->previousFree->nextFree : firstFreeBlock_) = block->nextFree;
    (block->nextFree ? block->nextFree->previousFree : lastFreeBlock_) = block->previousFree;
    block->previousFree = block->nextFree = nullptr;
}

void TURegularAllocatorWT::unlinkAll(tBlockHeader* block) {
    (block->previous ? block->previous->next : firstBlock_) = block->next;
    (block->next ? block->next->previous : lastBlock_) = block->previous;
    --blockCount_;
}

void* TURegularAllocator::allocate() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    void* element = takeElement();
    if (!element)
        throw std::bad_alloc();
    return element;
}

void TURegularAllocator::free(void* element) {
    if (!element)
        return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    returnElement(element);
}

}  // namespace DETAIL

namespace DA {

bool RegularAllocator::acquire() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (references_ != 0) {
        ++references_;
        return true;
    }
    if (!initialised_) {
        loadSettings();
        if (!addBlock())
            return false;
        initialised_ = true;
    }
    references_ = 1;
    return true;
}

void RegularAllocator::release() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (references_ < 1)
        return;
    if (--references_ == 0) {
        freeAllBlocks();
        initialised_ = false;
    }
}

}  // namespace DA
}  // namespace VM::GP
