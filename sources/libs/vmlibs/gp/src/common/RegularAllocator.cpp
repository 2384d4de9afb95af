/*
 * Implements a pool of fixed-size elements carved from blocks that allocateBlock supplies. Each
 * block starts with a header, and each element is preceded by a pointer to its block, so freeing
 * finds the block directly. Blocks sit in a list of all blocks and a list of blocks with a free
 * element. Allocation takes from the first free block, adding a block, grown by doubling up to a
 * maximum, when none is free. An emptied block other than the first is freed. TURegularAllocator
 * adds locking and turns failure into std::bad_alloc. RegularAllocator adds reference counting,
 * setting up the first block on acquire and freeing everything on the last release.
 */
#include "vm/gp/RegularAllocator.h"

#include <algorithm>
#include <limits>
#include <new>

namespace VM::GP {
namespace DETAIL {

ResourceTrackerBase::~ResourceTrackerBase() = default;

// new char[] throws std::bad_alloc on failure; addBlock handles both a throw and a null return.
void* RegularAllocatorBase::allocateBlock(std::size_t bytes) { return new char[bytes]; }

void RegularAllocatorBase::freeBlock(void* memory) { delete[] static_cast<char*>(memory); }

RegularAllocatorBase::~RegularAllocatorBase() = default;

// previous and next link every block; previousFree and nextFree link only blocks with a free
// element. used counts the elements handed out of count.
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

// Spare bytes added to a block when AlignElementArea32 is set, taken up by the shift in addBlock.
constexpr std::size_t kAlignExtra = 24;

// A free element's first pointer-sized bytes hold the link to the next free element.
void*& chainLink(void* element) { return *static_cast<void**>(element); }

// The header sits directly before the address handed out.
ElementHeader* headerOf(void* element) {
    return reinterpret_cast<ElementHeader*>(static_cast<char*>(element) - sizeof(ElementHeader));
}

}  // namespace

// Example with 8-byte pointers: an elementSize of 12 stays 12, then rounds up to 16, giving an
// elementStride of 24. A firstBlockElements of 0 becomes 1, and a maxBlockElements below it is
// raised to match.
TURegularAllocatorWT::TURegularAllocatorWT(const tSettings& settings) : m_settings(settings) {
    // An element must at least hold the free-chain link and keep the next header aligned.
    const std::size_t align = alignof(void*);
    m_settings.elementSize = std::max(m_settings.elementSize, sizeof(void*));
    m_settings.elementSize = (m_settings.elementSize + align - 1) / align * align;
    m_settings.firstBlockElements = std::max<std::size_t>(m_settings.firstBlockElements, 1);
    m_settings.maxBlockElements = std::max(m_settings.maxBlockElements, m_settings.firstBlockElements);
    loadSettings();
}

TURegularAllocatorWT::~TURegularAllocatorWT() { freeAllBlocks(); }

std::size_t TURegularAllocatorWT::elementStride() const { return sizeof(ElementHeader) + m_settings.elementSize; }

// Restarts block growth at the first block size.
void TURegularAllocatorWT::loadSettings() {
    m_nextBlockElements = m_settings.firstBlockElements;
    m_largestBlockElements = 0;
}

bool TURegularAllocatorWT::addBlock() {
    if ((m_settings.flags & OneBlockOnly) && m_firstBlock)
        return false;
    const std::size_t count = m_nextBlockElements;
    const std::size_t extra = sizeof(tBlockHeader) + ((m_settings.flags & AlignElementArea32) ? kAlignExtra : 0);
    // Refuses counts whose count * stride + extra would not fit in size_t.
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
    if (m_settings.flags & AlignElementArea32) {
        // The header moves with the element area, so it stays right before it.
        const auto address = reinterpret_cast<std::uintptr_t>(elements);
        const std::size_t shift = (32 - address % 32) % 32;
        elements += shift;
        block = reinterpret_cast<tBlockHeader*>(elements - sizeof(tBlockHeader));
    }
    *block = tBlockHeader{m_lastBlock, nullptr, nullptr, nullptr, nullptr, 0, count, memory};

    // Chain the elements in address order.
    void* chain = nullptr;
    // Walking backwards, each element links to the one after it, so the lowest address ends up at
    // the chain's head.
    for (std::size_t i = count; i-- > 0;) {
        void* element = elements + i * elementStride() + sizeof(ElementHeader);
        headerOf(element)->block = block;
        chainLink(element) = chain;
        chain = element;
    }
    block->freeChain = chain;

    if (m_lastBlock)
        m_lastBlock->next = block;
    else
        m_firstBlock = block;
    m_lastBlock = block;
    ++m_blockCount;
    // New blocks join the tail of the free list, while takeElement uses the head, so older blocks
    // fill first.
    linkFree(block);

    // Example with first size 16 and max 256: blocks of 16, 32, 64 and so on, doubling up to 256.
    // Freeing a block of the largest size (see returnElement) makes it the next size once again.
    m_largestBlockElements = std::max(m_largestBlockElements, count);
    if (m_nextBlockElements >= m_largestBlockElements)
        m_nextBlockElements = std::min(m_nextBlockElements * 2, m_settings.maxBlockElements);
    return true;
}

void* TURegularAllocatorWT::takeElement() {
    // Answers null only when no block can be added.
    if (!m_firstFreeBlock && !addBlock())
        return nullptr;
    tBlockHeader* block = m_firstFreeBlock;
    void* element = block->freeChain;
    block->freeChain = chainLink(element);
    headerOf(element)->block = block;
    ++block->used;
    ++m_usedElements;
    // A full block leaves the free list until an element comes back.
    if (block->used == block->count)
        unlinkFree(block);
    return element;
}

// element must come from this allocator. It goes to the head of its block's chain, so it is the
// first one handed out again.
void TURegularAllocatorWT::returnElement(void* element) {
    auto* block = static_cast<tBlockHeader*>(headerOf(element)->block);
    chainLink(element) = block->freeChain;
    block->freeChain = element;
    const bool wasFull = block->used == block->count;
    --block->used;
    --m_usedElements;
    if (wasFull)
        linkFree(block);
    // The first block is never freed here, even when it is empty.
    if (block->used == 0 && block != m_firstBlock) {
        unlinkFree(block);
        unlinkAll(block);
        if (block->count == m_largestBlockElements)
            m_nextBlockElements = block->count;
        freeBlock(block->memory);
    }
}

// Frees blocks whether or not elements are still out; every element handed out is invalid
// afterwards. The growth size is left alone until loadSettings runs.
void TURegularAllocatorWT::freeAllBlocks() {
    while (m_firstBlock) {
        tBlockHeader* block = m_firstBlock;
        m_firstBlock = block->next;
        freeBlock(block->memory);
    }
    m_lastBlock = m_firstFreeBlock = m_lastFreeBlock = nullptr;
    m_blockCount = 0;
    m_usedElements = 0;
}

void TURegularAllocatorWT::linkFree(tBlockHeader* block) {
    block->previousFree = m_lastFreeBlock;
    block->nextFree = nullptr;
    if (m_lastFreeBlock)
        m_lastFreeBlock->nextFree = block;
    else
        m_firstFreeBlock = block;
    m_lastFreeBlock = block;
}

void TURegularAllocatorWT::unlinkFree(tBlockHeader* block) {
    (block->previousFree ? block->previousFree->nextFree : m_firstFreeBlock) = block->nextFree;
    (block->nextFree ? block->nextFree->previousFree : m_lastFreeBlock) = block->previousFree;
    // Cleared so a later linkFree starts from a known state.
    block->previousFree = block->nextFree = nullptr;
}

void TURegularAllocatorWT::unlinkAll(tBlockHeader* block) {
    (block->previous ? block->previous->next : m_firstBlock) = block->next;
    (block->next ? block->next->previous : m_lastBlock) = block->previous;
    --m_blockCount;
}

void* TURegularAllocator::allocate() {
    // A recursive mutex lets a thread that already holds the lock call in again.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    void* element = takeElement();
    if (!element)
        throw std::bad_alloc();
    return element;
}

void TURegularAllocator::free(void* element) {
    // Null is ignored before the lock is taken.
    if (!element)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    returnElement(element);
}

}  // namespace DETAIL

namespace DA {

// The first acquire sets up the first block and answers false if that fails. When release left
// blocks in place because elements were still out, m_initialised stays true and setup is skipped.
bool RegularAllocator::acquire() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_references != 0) {
        ++m_references;
        return true;
    }
    if (!m_initialised) {
        loadSettings();
        if (!addBlock())
            return false;
        m_initialised = true;
    }
    m_references = 1;
    return true;
}

void RegularAllocator::release() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // A release without a matching acquire is ignored.
    if (m_references < 1)
        return;
    // Elements still out (a region destroyed after the last release) keep their
    // blocks: the pool stays set up, and the next acquire finds it so.
    if (--m_references == 0 && usedElementCount() == 0) {
        freeAllBlocks();
        m_initialised = false;
    }
}

}  // namespace DA
}  // namespace VM::GP
